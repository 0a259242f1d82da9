// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The commissioning sheets on paper: one page each, laid out as rich text
// and painted on any paged device, a PDF file or a printer, by the same
// code. Needs a QGuiApplication (guiForCommandLine gives a command line one
// without a display).

#include "commissioning_sheet.h"

#include <QByteArray>
#include <QList>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QGuiApplication;
class QPagedPaintDevice;

enum class Paper { A4, Letter };

// The paper of the locale's country: Letter where it is the usual paper
// (the United States, Canada, Mexico, the Philippines and some of Central
// and South America), A4 everywhere else, the C locale included.
Paper defaultPaper(const QLocale& locale = QLocale::system());
// "a4" or "letter", in any case; nullopt for anything else.
std::optional<Paper> paperNamed(const QString& name);
QPageSize pageSizeOf(Paper paper);
// The page of a sheet on paper of that size: portrait, its margins the
// sheet's own, for a PDF and a printer alike.
QPageLayout sheetPageLayout(const QPageSize& pageSize);

// Paints one page a sheet on device, which is set to its first page and
// has its page size already. Returns the texts of the sheets some of whose
// letters no font of this machine has (they show as boxes), for a warning.
QStringList paintSheets(const QList<CommissioningSheet>& sheets, QPagedPaintDevice& device);

// The sheets as a PDF document on paper, and the texts paintSheets names.
struct SheetsPdf {
    QByteArray bytes;
    QStringList missingLetters;
};
SheetsPdf sheetsPdf(const QList<CommissioningSheet>& sheets, const QPageSize& pageSize);

// A warning for texts whose letters no font has, naming what to install;
// empty when there are none.
QString missingLettersWarning(const QStringList& texts);

// The application object a command line needs to lay out and paint text:
// one of its own without a display, or null when the process has a
// QGuiApplication already. Throws std::logic_error when it has an
// application object of another kind.
std::unique_ptr<QGuiApplication> guiForCommandLine();
