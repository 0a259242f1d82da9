// SPDX-License-Identifier: GPL-3.0-or-later
// The honest floor of the start-up benchmark: a twin of the program's window
// that builds the same widget tree, with the same classes (the program's own
// application object, fields, radio groups and channel grid), the same fonts
// (the faces built into the program) and the same geometry, filled with the
// texts a first start shows. It has no logic: no settings image, no file,
// no port, no handlers, no names or tab order.

#include "bundled_fonts.h"
#include "channel_grid.h"
#include "digit_field.h"
#include "field_rules.h"
#include "radio_group.h"
#include "veskal_application.h"
#include "window_icon.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableWidgetItem>

#include <array>

namespace {
QFont boldFont(QLatin1String family, int pixelSize) {
    QFont font(family);
    font.setFamilies({family, family == WindowMonoFamily ? QStringLiteral("Courier New")
                                                         : QStringLiteral("Arial")});
    font.setPixelSize(pixelSize);
    font.setBold(true);
    return font;
}

// Draws a cross as the icon. It needs a running application object, since a QPixmap cannot be made
// before one exists.
QIcon closeGlyph() {
    QPixmap pixmap(16, 16);
    // A new pixmap holds undefined pixels, so it is cleared before painting.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The round cap adds half the pen's width, 1.25, past each end point: strokes from 3.5 to 12.5
    // cover 2.25 to 13.75 and stay inside the 16 pixels.
    painter.setPen(QPen(QColor(0x80, 0x10, 0x10), 2.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
    painter.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
    return QIcon(pixmap);
}
} // namespace

int main(int argc, char** argv) {
    // Comes before any font, pixmap or widget. The window is declared after it and so is destroyed
    // before it.
    VeskalApplication app(argc, argv);
    VeskalApplication::setWindowIcon(windowIcon());
    VeskalApplication::setDesktopFileName(QStringLiteral("Veskal"));

    QWidget window;
    window.setWindowTitle(QStringLiteral("Same controls"));
    // CustomizeWindowHint drops the default decorations, so just the ones listed are asked for;
    // there is no maximize button.
    window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint);
    // Child labels and buttons inherit this font; the digit fields and the grid are given their
    // own.
    window.setFont(boldFont(WindowSansFamily, 13));
    window.setBackgroundRole(QPalette::Button);
    window.setAutoFillBackground(true);
    window.setFixedSize(649, 417);

    // The panel fills the window from 0, 0, so positions inside it are also window positions.
    // Parents own their children, so nothing made with new here needs a delete.
    auto* panel = new QFrame(&window);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    panel->setGeometry(0, 0, 649, 417);

    (new QLabel(QStringLiteral("MMSI"), panel))->setGeometry(32, 28, 37, 16);
    (new QLabel(QStringLiteral("ATIS MMSI"), panel))->setGeometry(32, 68, 70, 16);
    const QFont identityFont = boldFont(WindowMonoFamily, 15);
    for (const QRect place : {QRect(120, 24, 120, 25), QRect(120, 64, 118, 25)}) {
        auto* field = new DigitField(9, identityFont, panel);
        field->setGeometry(place);
        field->putText(QStringLiteral("---------"));
    }

    // The rectangles are x, y, width and height. The upper three rows of groups end at the same
    // right edge: 256 + 281, 216 + 321 and 32 + 505 are all 537.
    const auto group = [panel](const QString& caption, const QStringList& items, int columns,
                               int selected, QRect place) {
        (new RadioGroup(caption, items, columns, place, panel))->setItemIndex(selected);
    };
    group(QStringLiteral(" Private Channel "), PrivateChannelNames, 2, 0, {256, 16, 281, 73});
    group(QString(), IntWxNames, 1, 1, {32, 96, 161, 65});
    group(QString(), SwapNames, 1, 1, {216, 96, 321, 65});
    group(QString(), ModeNames, 2, 3, {32, 164, 505, 57});
    group(QStringLiteral(" Band Select "), BandNames, 2, 0, {32, 224, 201, 161});

    // Made before the frequency fields and power frames, so these later siblings stack above it
    // and can cover its cells.
    auto* grid = new ChannelGrid(panel);
    grid->setGeometry(256, 232, 281, 169);
    grid->setFont(boldFont(WindowMonoFamily, 16));

    // Both tables hold five tops: a smaller VisibleRows does not compile, and a larger one would
    // leave the extra tops at 0.
    constexpr int Rows = ChannelGrid::VisibleRows;
    constexpr int freqTops[Rows] = {226, 258, 290, 330, 358};
    constexpr int powerTops[Rows] = {232, 264, 292, 320, 347};
    const QFont frequencyFont = boldFont(WindowMonoFamily, 14);
    std::array<DigitField*, Rows> freq{};
    std::array<QFrame*, Rows> power{};
    for (int k = 0; k < Rows; ++k) {
        // This position is provisional; the last loop over Rows moves the field onto its grid
        // cell.
        freq[k] = new DigitField(6, frequencyFont, panel);
        freq[k]->setGeometry(323, freqTops[k], 62, 24);
        // Steps by 25 per row: k = 2 shows 155125.
        freq[k]->putText(QString::number(155075 + 25 * k));
        // Radio buttons exclude each other among siblings, so each row needs a frame of its own;
        // with one shared parent, a single button could be checked across all rows.
        power[k] = new QFrame(panel);
        power[k]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        power[k]->setLineWidth(2);
        power[k]->setGeometry(392, powerTops[k], 117, 28);
        (new QRadioButton(PowerNames[0], power[k]))->setGeometry(5, 4, 52, 17);
        auto* high = new QRadioButton(PowerNames[1], power[k]);
        high->setGeometry(59, 4, 54, 17);
        high->setChecked(true);
    }

    auto* box = new QGroupBox(panel);
    box->setGeometry(544, 64, 89, 145);
    auto* com1 = new QRadioButton(QStringLiteral("COM1"), box);
    com1->setGeometry(8, 24, 65, 17);
    com1->setChecked(true);
    (new QRadioButton(QStringLiteral("COM2"), box))->setGeometry(8, 48, 65, 17);
    auto* send = new QPushButton(QStringLiteral("Send"), box);
    send->setGeometry(6, 96, 75, 41);
    // A push button outside a QDialog is not auto-default unless told so.
    send->setAutoDefault(true);
    auto* close = new QPushButton(closeGlyph(), QStringLiteral("&Close"), panel);
    close->setGeometry(552, 264, 75, 73);
    close->setAutoDefault(true);

    // The channel page as a first start lays it out: columns, headings,
    // numbers, and the editor rows over their cells.
    grid->setColumnWidth(0, 32 + 1);
    grid->setColumnWidth(1, 92 + 1);
    // Needs the frames from the loop above. They were all given width 117, so any one will do: 117
    // + 2 + 1 makes the column 120 wide.
    grid->setColumnWidth(2, power[1]->width() + 2 + 1);
    grid->setHorizontalHeaderLabels(
        {QStringLiteral("NO."), QStringLiteral("Freq(KHz)"), QStringLiteral("Power")});
    // Channel numbers start at 1 and item rows at 0, so channel 1 goes into row 0. The grid takes
    // ownership of each item.
    for (int r = 1; r <= ChannelGrid::Channels; ++r) {
        auto* number = new QTableWidgetItem(QString::number(r));
        // Enabled alone: the number can be neither selected nor edited.
        number->setFlags(Qt::ItemIsEnabled);
        number->setBackground(window.palette().button());
        grid->setItem(r - 1, 0, number);
    }
    // Runs after the column widths are set, because the cell rectangles depend on them. The
    // editors are children of the panel, not of the grid, so the grid's own position is added to
    // each cell's.
    for (int k = 0; k < Rows; ++k) {
        const QRect freqCell = grid->cellClientRect(1, k + 1);
        freq[k]->setGeometry(grid->x() + freqCell.left(), grid->y() + freqCell.top(),
                             freqCell.width() + 2, freq[k]->sizeHint().height());
        const QRect powerCell = grid->cellClientRect(2, k + 1);
        power[k]->setGeometry(grid->x() + powerCell.left(), grid->y() + powerCell.top(),
                              powerCell.width() + 2, powerCell.height() + 2);
    }
    // Replaces just the height set earlier: one heading line, the visible rows, and 2 pixels
    // twice.
    grid->resize(grid->width(), 2 * 2 + (1 + ChannelGrid::VisibleRows) * ChannelGrid::LineHeight);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Before the window is shown its frame is not known, so this is the bare 649 by 417. On an
        // available area of 1024 by 768 at 0, 0 the window goes to 187, 175. Without a screen the
        // move is skipped.
        QRect frame = window.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
    window.show();
    return VeskalApplication::exec();
}
