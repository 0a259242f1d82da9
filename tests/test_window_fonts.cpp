// SPDX-License-Identifier: GPL-3.0-or-later
// The window on a machine whose fonts are DejaVu only (the test runs with
// FONTCONFIG_FILE set to tests/dejavu_only_fonts.conf): the controls are
// drawn with the faces the program carries, and every text fits inside its
// control, measured with the control's own font metrics.

#include "test_support.h"

#include "bundled_fonts.h"
#include "config_image.h"
#include "main_window.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>

#include <cstdlib>

namespace {
// A control by its name; a radio group's item, which has none, by its group
// and text.
QString nameOf(const QWidget* w) {
    if (!w->objectName().isEmpty())
        return w->objectName();
    const auto* b = qobject_cast<const QAbstractButton*>(w);
    return w->parentWidget()->objectName() + QLatin1String(" \"") + (b ? b->text() : QString()) +
           QLatin1Char('"');
}

// Checks that a text of the given size fits into a place; a misfit is added
// to the list, with what it is.
struct FitCheck {
    QStringList misfits;
    QStringList measured;

    void fits(const QString& what, const QSize& text, const QRect& place) {
        measured << what;
        if (text.width() > place.width() || text.height() > place.height())
            misfits << QStringLiteral("%1: %2 x %3 text in a %4 x %5 place")
                           .arg(what)
                           .arg(text.width())
                           .arg(text.height())
                           .arg(place.width())
                           .arg(place.height());
    }

    void label(QLabel* l) {
        fits(nameOf(l), l->fontMetrics().size(0, l->text()), l->contentsRect());
    }

    void radioButton(QRadioButton* b) {
        QStyleOptionButton option;
        option.initFrom(b);
        option.text = b->text();
        const QRect contents =
            b->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, b);
        fits(nameOf(b), b->fontMetrics().size(Qt::TextShowMnemonic, b->text()), contents);
    }

    // The style draws a button's icon and text side by side, 4 pixels apart.
    void pushButton(QPushButton* b) {
        QStyleOptionButton option;
        option.initFrom(b);
        option.text = b->text();
        option.icon = b->icon();
        option.iconSize = b->iconSize();
        const QRect contents =
            b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b);
        QSize text = b->fontMetrics().size(Qt::TextShowMnemonic, b->text());
        if (!b->icon().isNull())
            text = QSize(b->iconSize().width() + 4 + text.width(),
                         std::max(b->iconSize().height(), text.height()));
        fits(nameOf(b), text, contents);
    }

    // A caption sits inside the frame's corners (8 pixels in from either
    // side) and above the first row of items, which starts one pixel below
    // the line height the layout assumes.
    void groupCaption(QGroupBox* g) {
        if (g->title().isEmpty())
            return;
        fits(nameOf(g) + QLatin1String(" caption"),
             g->fontMetrics().size(Qt::TextShowMnemonic, g->title()),
             QRect(8, 0, g->width() - 2 * 8, WindowFontLineHeight + 1));
    }

    // The line edit shows its whole text, unscrolled, where the text and the
    // cursor fit between its margins: 2 pixels on either side.
    void digitField(DigitField* f) {
        QStyleOptionFrame option;
        option.initFrom(f);
        option.lineWidth = f->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, f);
        const QRect contents = f->style()
                                   ->subElementRect(QStyle::SE_LineEditContents, &option, f)
                                   .marginsRemoved(f->textMargins())
                                   .adjusted(2, 0, -2, 0);
        const QString full(f->length(), QLatin1Char('0'));
        fits(nameOf(f), f->fontMetrics().size(0, full) + QSize(1, 0), contents);
    }

    // The header draws its texts whole (it elides nothing), centred in the
    // section: each must fit between the section's edge lines, a pixel wide
    // on either side.
    void grid(ChannelGrid* grid) {
        const QHeaderView* header = grid->horizontalHeader();
        QVERIFY(header->textElideMode() == Qt::ElideNone);
        for (int c = 0; c < grid->columnCount(); ++c) {
            const QString text = grid->horizontalHeaderItem(c)->text();
            fits(QStringLiteral("header \"%1\"").arg(text),
                 header->fontMetrics().size(0, text) + QSize(2, 0),
                 QRect(0, 0, header->sectionSize(c), header->height()));
        }
        // An item's text keeps a focus-frame margin plus one pixel on either side.
        const int itemMargin =
            grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
        for (int r = 0; r < grid->rowCount(); ++r) {
            QTableWidgetItem* number = grid->item(r, 0);
            fits(QStringLiteral("channel number %1").arg(number->text()),
                 grid->fontMetrics().size(0, number->text()) + QSize(2 * itemMargin, 0),
                 grid->visualItemRect(number));
        }
    }
};
// The size of the dark pixels' bounding box within a place of an image.
QSize inkSize(const QImage& image, const QRect& place) {
    QRect ink;
    for (int y = place.top(); y <= place.bottom(); ++y)
        for (int x = place.left(); x <= place.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ink |= QRect(x, y, 1, 1);
    return ink.size();
}

// The ink of a text drawn in black with a font on white.
QSize inkOf(const QString& text, const QFont& font) {
    const QFontMetrics metrics(font);
    QImage image(metrics.horizontalAdvance(text) + 8, metrics.height() + 8, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(4, 4 + metrics.ascent(), text);
    painter.end();
    return inkSize(image, image.rect());
}
} // namespace

class TestWindowFonts : public QObject {
    Q_OBJECT
    ExeFolder folder;
    std::unique_ptr<TForm1> form;

private slots:
    void initTestCase() {
        ConfigImage.fill(0);
        form = std::make_unique<TForm1>(folder.exePath());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanupTestCase() { form.reset(); }

    void controlsDrawWithTheBuiltInFaces_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pixelSize");
        QTest::newRow("window") << "" << QString(WindowSansFamily) << 13;
        QTest::newRow("label") << "Label2" << QString(WindowSansFamily) << 13;
        QTest::newRow("radio group") << "SwapOnOff" << QString(WindowSansFamily) << 13;
        QTest::newRow("Close") << "BitBtn3" << QString(WindowSansFamily) << 13;
        QTest::newRow("identity field") << "MMSI" << QString(WindowMonoFamily) << 15;
        QTest::newRow("channel grid") << "PrivateFreq" << QString(WindowMonoFamily) << 16;
        QTest::newRow("frequency field") << "Freq4" << QString(WindowMonoFamily) << 14;
    }
    void controlsDrawWithTheBuiltInFaces() {
        QFETCH(QString, control);
        QFETCH(QString, family);
        QFETCH(int, pixelSize);
        QWidget* w = control.isEmpty() ? form.get() : form->findChild<QWidget*>(control);
        QVERIFY(w);
        const QFontInfo face(w->font());
        QCOMPARE(face.family(), family);
        QCOMPARE(face.styleName(), QStringLiteral("Bold"));
        QCOMPARE(face.pixelSize(), pixelSize);
    }

    // The header row's texts are cells of the grid like the channel numbers:
    // each is drawn in the grid's face and size, not in the window's. The
    // ink of each header text, as the header draws it, has the size of that
    // text drawn in the grid's font, which the window's font would miss by
    // pixels.
    void headerRowDrawsInTheGridsFont() {
        auto* grid = form->findChild<ChannelGrid*>(QStringLiteral("PrivateFreq"));
        QVERIFY(grid);
        QHeaderView* header = grid->horizontalHeader();
        const QImage drawn = header->grab().toImage();
        for (int c = 0; c < grid->columnCount(); ++c) {
            const QString text = grid->horizontalHeaderItem(c)->text();
            const QRect section(header->sectionViewportPosition(c), 0, header->sectionSize(c),
                                header->height());
            const QSize ink = inkSize(drawn, section);
            QCOMPARE_LE(std::abs(ink.width() - inkOf(text, grid->font()).width()), 1);
            QCOMPARE_LE(std::abs(ink.height() - inkOf(text, grid->font()).height()), 1);
            QCOMPARE_GT(std::abs(ink.width() - inkOf(text, form->font()).width()), 1);
        }
    }

    void everyTextFitsItsControl() {
        FitCheck check;
        for (QWidget* w : form->findChildren<QWidget*>()) {
            if (auto* l = qobject_cast<QLabel*>(w))
                check.label(l);
            else if (auto* b = qobject_cast<QRadioButton*>(w))
                check.radioButton(b);
            else if (auto* p = qobject_cast<QPushButton*>(w))
                check.pushButton(p);
            else if (auto* f = qobject_cast<DigitField*>(w))
                check.digitField(f);
            else if (auto* g = qobject_cast<ChannelGrid*>(w))
                check.grid(g);
            if (auto* g = qobject_cast<QGroupBox*>(w))
                check.groupCaption(g);
        }
        QVERIFY2(check.misfits.isEmpty(), qPrintable(check.misfits.join(QLatin1Char('\n'))));
        // The walk reached every kind of control.
        for (const char* what :
             {"Label1", "Label2", "MMSI", "ATIS_MMSI", "Freq0", "BitBtn2", "BitBtn3",
              "RadioButton2", "High4", "BandSelect caption", "PrivateChannel caption",
              "SwapOnOff \"SWAP BAND BETWEEN USA AND INT OFF\"", "header \"Freq(KHz)\"",
              "channel number 20"})
            QVERIFY2(check.measured.contains(QLatin1String(what)), what);
    }
};

VESKAL_TEST_MAIN(TestWindowFonts)
#include "test_window_fonts.moc"
