// SPDX-License-Identifier: GPL-3.0-or-later
// The window's own style draws its primitives the same on every Qt: a sheet
// of scroll bars in every state (either orientation and direction, each
// part hovered and held, the slider at either end and between), of
// group-box frames (with and without caption, with and without check box)
// and of push buttons (resting, hovered, held, checked, with the keyboard's
// focus; plain, default and flat; enabled and disabled) equals, to the
// pixel, the sheet kept in tests/window_style.png. The window's picture
// (docs/window.png) shows only the resting states; this sheet holds the
// rest.
//
// With VESKAL_WRITE_STYLE_SHEET=<file> set, the sheet drawn is written
// there instead (to take it again after a deliberate change of the style).

#include "test_support.h"

#include <QGroupBox>
#include <QImage>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOption>

namespace {
constexpr int BarLength = 80;
constexpr int BarWidth = 16;
constexpr int Gap = 2;

QImage scrollBar(Qt::Orientation orientation, Qt::LayoutDirection direction,
                 QStyle::SubControl active, QStyle::State state, int value) {
    QScrollBar bar(orientation);
    bar.setRange(0, 15);
    bar.setPageStep(4);
    bar.setValue(value);
    bar.setLayoutDirection(direction);
    bar.resize(orientation == Qt::Vertical ? QSize(BarWidth, BarLength)
                                           : QSize(BarLength, BarWidth));
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.subControls = QStyle::SC_All;
    option.orientation = orientation;
    option.maximum = 15;
    option.pageStep = 4;
    option.singleStep = 1;
    option.sliderPosition = option.sliderValue = value;
    if (orientation == Qt::Horizontal)
        option.state |= QStyle::State_Horizontal;
    option.activeSubControls = active;
    option.state |= state;
    QImage image(bar.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    bar.style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, &bar);
    return image;
}

// A group box's frame only: its caption's text is left out of the picture
// (drawn text depends on the font rasteriser), but the caption still sets
// where the frame starts.
QImage groupBoxFrame(const QString& caption, bool checkable) {
    QGroupBox box(caption);
    box.setCheckable(checkable);
    box.resize(90, 50);
    QStyleOptionGroupBox option;
    option.initFrom(&box);
    option.text = caption;
    option.subControls = QStyle::SC_GroupBoxFrame;
    if (checkable)
        option.subControls |= QStyle::SC_GroupBoxCheckBox;
    option.lineWidth = 1;
    QImage image(box.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    box.style()->drawComplexControl(QStyle::CC_GroupBox, &option, &painter, &box);
    return image;
}

// A push button of the window's buttons' size, its text left out (as the
// group box's caption), in a state: hovered, held, checked, with the
// keyboard's focus, default, flat, disabled.
QImage pushButton(QStyle::State state, QStyleOptionButton::ButtonFeatures features, bool enabled) {
    QPushButton button;
    button.resize(75, 40);
    button.setEnabled(enabled);
    QStyleOptionButton option;
    option.initFrom(&button);
    option.state |= state;
    option.features = features;
    QImage image(button.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    button.style()->drawControl(QStyle::CE_PushButton, &option, &painter, &button);
    return image;
}

// The sheet: one row of scroll bars for each orientation, direction and
// active part, the states and values across; the group boxes below, and
// below them a row of push buttons for each kind (plain, default, flat),
// enabled and disabled, the states across.
QImage sheet() {
    QList<QList<QImage>> rows;
    for (const Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal})
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft})
            for (const QStyle::SubControl active :
                 {QStyle::SC_None, QStyle::SC_ScrollBarSubLine, QStyle::SC_ScrollBarAddLine,
                  QStyle::SC_ScrollBarSlider}) {
                QList<QImage> row;
                for (const QStyle::State state :
                     {QStyle::State(QStyle::State_None), QStyle::State(QStyle::State_MouseOver),
                      QStyle::State(QStyle::State_Sunken | QStyle::State_MouseOver)})
                    for (const int value : {0, 7, 15})
                        row << scrollBar(orientation, direction, active, state, value);
                rows << row;
            }
    QList<QImage> boxes;
    for (const QString& caption : {QString(), QStringLiteral("Band Select")})
        for (const bool checkable : {false, true})
            boxes << groupBoxFrame(caption, checkable);
    rows << boxes;
    using Feature = QStyleOptionButton;
    const QStyle::State focus = QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
    for (const bool enabled : {true, false})
        for (const Feature::ButtonFeatures features :
             {Feature::ButtonFeatures(Feature::None),
              Feature::ButtonFeatures(Feature::DefaultButton),
              Feature::ButtonFeatures(Feature::Flat)}) {
            QList<QImage> buttons;
            for (const QStyle::State state :
                 {QStyle::State(QStyle::State_None), QStyle::State(QStyle::State_MouseOver),
                  QStyle::State(QStyle::State_Sunken | QStyle::State_MouseOver),
                  QStyle::State(QStyle::State_Sunken), QStyle::State(QStyle::State_On),
                  QStyle::State(QStyle::State_On | QStyle::State_MouseOver), focus,
                  QStyle::State(focus | QStyle::State_MouseOver)})
                buttons << pushButton(state, features, enabled);
            rows << buttons;
        }

    QSize size;
    for (const auto& row : rows) {
        int width = 0, height = 0;
        for (const QImage& piece : row) {
            width += piece.width() + Gap;
            height = std::max(height, piece.height());
        }
        size = QSize(std::max(size.width(), width), size.height() + height + Gap);
    }
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    int y = 0;
    for (const auto& row : rows) {
        int x = 0, height = 0;
        for (const QImage& piece : row) {
            painter.drawImage(x, y, piece);
            x += piece.width() + Gap;
            height = std::max(height, piece.height());
        }
        y += height + Gap;
    }
    return image;
}
} // namespace

class TestWindowStyle : public QObject {
    Q_OBJECT
private slots:
    void primitivesAreDrawnAsKept() {
        if (!qobject_cast<QProxyStyle*>(QApplication::style()))
            QSKIP("the toolkit draws with another style than Fusion here, so the window's own "
                  "style is not in use");
        const QImage drawn = sheet();
        const QString written = qEnvironmentVariable("VESKAL_WRITE_STYLE_SHEET");
        if (!written.isEmpty()) {
            QVERIFY(drawn.save(written));
            QSKIP("the sheet was written, not compared");
        }
        const QImage kept = QImage(QStringLiteral(":/test/window_style.png"))
                                .convertToFormat(QImage::Format_ARGB32);
        QVERIFY(!kept.isNull());
        QCOMPARE(drawn.size(), kept.size());
        int differing = 0;
        for (int y = 0; y < kept.height(); ++y)
            for (int x = 0; x < kept.width(); ++x)
                differing += drawn.pixel(x, y) != kept.pixel(x, y);
        QVERIFY2(
            differing == 0,
            qPrintable(
                QStringLiteral("%1 pixels differ from tests/window_style.png").arg(differing)));
    }
};

VESKAL_TEST_MAIN(TestWindowStyle)
#include "test_window_style.moc"
