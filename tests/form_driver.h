// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Drives the real window as a user does: opens it beside a settings file,
// types into its fields, clicks its scroll bar.

#include "config_image.h"
#include "main_window.h"
#include "settings_file.h"
#include "test_files.h"
#include "test_support.h"

#include <QFile>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <memory>
#include <optional>

// Opens the window as the program does at start, with the given settings
// file beside the executable (none when no image is given).
inline std::unique_ptr<TForm1> openForm(const ExeFolder& folder,
                                        const std::optional<TConfigImage>& file = {}) {
    if (file)
        saveSettings(folder.datPath(), *file);
    ConfigImage = TConfigImage{};
    auto form = std::make_unique<TForm1>(folder.exePath());
    form->show();
    form->activateWindow();
    if (!QTest::qWaitForWindowActive(form.get()))
        qWarning("window did not become active");
    return form;
}

inline QByteArray bytesAt(const TConfigImage& image, std::size_t at, std::size_t count) {
    return QByteArray(reinterpret_cast<const char*>(image.data() + at),
                      static_cast<qsizetype>(count));
}

inline QByteArray entryBytes(int entry) {
    return bytesAt(ConfigImage, entryOffset(entry), 4);
}

// Clicks a button where its indicator is, at the left and half-way down.
inline void clickButton(QWidget* button) {
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// Clicks into the field at its first position.
inline void clickInto(QWidget* field) {
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(3, field->height() / 2));
}

// Clicks into the field, selects it all and types: the first key blanks the
// whole field, so the field holds exactly the digits typed, from the left.
inline void typeInto(DigitField* field, const QString& digits) {
    clickInto(field);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    if (digits.isEmpty())
        QTest::keyClick(field, Qt::Key_Delete);
    else
        QTest::keyClicks(field, digits);
}

// Where a part of a scroll bar (arrow, page area, thumb) is drawn.
inline QRect scrollBarPart(QScrollBar* bar, QStyle::SubControl part) {
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.upsideDown = false;
    if (bar->orientation() == Qt::Horizontal)
        option.state |= QStyle::State_Horizontal;
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar);
}

inline void clickScrollBar(QScrollBar* bar, QStyle::SubControl part) {
    QTest::mouseClick(bar, Qt::LeftButton, {}, scrollBarPart(bar, part).center());
}

// The text each editor row shows, as read from the field.
inline QStringList shownFreqs(const TForm1& form) {
    QStringList texts;
    for (const DigitField* field : form.Freq)
        texts << field->fieldText();
    return texts;
}

// What the rows should show when the grid's first visible channel is topRow.
inline QStringList storedFreqs(int topRow) {
    QStringList texts;
    for (int k = 0; k < TForm1::Rows; ++k)
        texts << QString::fromStdString(readPrivateFreq(ConfigImage, topRow - 1 + k))
                     .replace(QLatin1Char('-'), QLatin1Char(' '));
    return texts;
}
