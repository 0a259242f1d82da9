// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where the fleet window's commissioning sheets go: through the print
// dialog to a printer or a PDF file where the toolkit has its print
// support, to a PDF file alone where it has not. A PDF is always written
// by the same code as veskal-cli report writes it (saveSheetsPdf).

#include "commissioning_sheet.h"

#include <QList>
#include <QPageSize>
#include <QString>

class QWidget;

// Asks where the sheets go and puts them there; suggestedPdf is the file a
// PDF is offered under. Throws std::runtime_error when they cannot be
// written or printed.
void outputSheets(QWidget* parent, const QList<CommissioningSheet>& sheets,
                  const QString& suggestedPdf);

// Writes the sheets as a PDF file at path, replacing it as the settings
// are replaced; a warning box names the letters no font has.
void saveSheetsPdf(const QList<CommissioningSheet>& sheets, const QString& path,
                   const QPageSize& pageSize);
// The same warning after the sheets were printed.
void warnOfMissingLetters(const QStringList& texts);
