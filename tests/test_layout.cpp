// SPDX-License-Identifier: GPL-3.0-or-later
// The window as laid out: every control under its name, in its place, with
// its texts; radio group items placed column by column; the editor rows
// over the channel grid's cells.

#include "test_support.h"

#include "config_image.h"
#include "main_window.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

// Builds the program's window and reads positions, texts, window flags and keyboard focus back
// from its live widgets. Qt Test runs init() and cleanup() around every test and data row, so
// ConfigImage is zeroed and a fresh form built each time. The _data methods fill tables of object
// names and rectangles, which controls() and radioGroupItems() look up through findChild(); the
// other tests go through the form's own members or children. Tests of scroll bars or focus show
// the window first, because Qt settles both only on a shown window.
class TestLayout : public QObject {
    Q_OBJECT
    ExeFolder folder;
    std::unique_ptr<TForm1> form;

private slots:
    void init() {
        ConfigImage.fill(0);
        form = std::make_unique<TForm1>(folder.exePath());
    }
    // make_unique builds the new form before init()'s assignment drops the old one, so without
    // this reset two forms would exist at once over the same ConfigImage.
    void cleanup() { form.reset(); }

    void controls_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("text");
        // The row's name doubles as the object name to look up, so a failure in the log names the
        // control at fault.
        const auto row = [](const char* name, const char* parent, QRect place, const char* text) {
            QTest::newRow(name) << QString(name) << QString(parent) << place << QString(text);
        };
        // An empty parent means the window itself: controls() turns a parent equal to the form
        // into an empty string.
        row("Panel1", "", {0, 0, 649, 417}, "");
        row("Label1", "Panel1", {32, 28, 37, 16}, "MMSI");
        row("Label2", "Panel1", {32, 68, 70, 16}, "ATIS MMSI");
        row("MMSI", "Panel1", {120, 24, 120, 25}, "---------");
        row("ATIS_MMSI", "Panel1", {120, 64, 118, 25}, "---------");
        row("PrivateChannel", "Panel1", {256, 16, 281, 73}, " Private Channel ");
        row("IntWxOnOff", "Panel1", {32, 96, 161, 65}, "");
        row("SwapOnOff", "Panel1", {216, 96, 321, 65}, "");
        row("RadioGroup1", "Panel1", {32, 164, 505, 57}, "");
        row("BandSelect", "Panel1", {32, 224, 201, 161}, " Band Select ");
        row("PrivateFreq", "Panel1", {256, 232, 281, 154}, "");
        row("Box232", "Panel1", {544, 64, 89, 145}, "");
        row("RadioButton1", "Box232", {8, 24, 65, 17}, "COM1");
        row("RadioButton2", "Box232", {8, 48, 65, 17}, "COM2");
        row("BitBtn2", "Box232", {6, 96, 75, 41}, "Send");
        row("BitBtn3", "Panel1", {552, 264, 75, 73}, "&Close");
        // Editor rows sit over the grid's cells, 2 pixels up and left of each.
        for (int k = 0; k < 5; ++k) {
            // The grid starts at y 232 and its header takes the first 25 pixels, so row 0 begins
            // at 257 and row 4 at 357. Boxes are 26 high on a step of 25, so neighbours overlap by
            // one pixel.
            const int top = 232 + 25 * (k + 1);
            QTest::newRow(qPrintable(QStringLiteral("Power%1").arg(k)))
                << QStringLiteral("Power%1").arg(k) << "Panel1" << QRect(256 + 126, top, 121, 26)
                << "";
            // These places are relative to the Power box, not the panel, so they are the same for
            // every row.
            QTest::newRow(qPrintable(QStringLiteral("Low%1").arg(k)))
                << QStringLiteral("Low%1").arg(k) << QStringLiteral("Power%1").arg(k)
                << QRect(5, 4, 52, 17) << "Low";
            QTest::newRow(qPrintable(QStringLiteral("High%1").arg(k)))
                << QStringLiteral("High%1").arg(k) << QStringLiteral("Power%1").arg(k)
                << QRect(59, 4, 54, 17) << "High";
        }
    }
    void controls() {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, place);
        QFETCH(QString, text);
        auto* w = form->findChild<QWidget*>(name);
        QVERIFY2(w, qPrintable(name));
        // geometry() below is relative to the parent, so a rectangle means something only once the
        // parent is known to be right.
        QCOMPARE(w->parentWidget() == form.get() ? QString() : w->parentWidget()->objectName(),
                 parent);
        QCOMPARE(w->geometry(), place);
        // Stays empty for a widget of none of the types below, which is what a row with an empty
        // text then expects.
        QString shown;
        if (auto* l = qobject_cast<QLabel*>(w))
            shown = l->text();
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            shown = b->text();
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            shown = g->title();
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            shown = e->text();
        QCOMPARE(shown, text);
    }

    void frequencyFieldsOverTheirCells() {
        for (int k = 0; k < TForm1::Rows; ++k) {
            DigitField* f = form->findChild<DigitField*>(QStringLiteral("Freq%1").arg(k));
            QVERIFY(f);
            QCOMPARE(f->property("tag").toInt(), k);
            // 33 is where the frequency column starts. The field's width of 94 is one pixel more
            // than the column's 126 - 33 = 93.
            QCOMPARE(f->pos(), QPoint(256 + 33, 232 + 25 * (k + 1)));
            QCOMPARE(f->width(), 94);
            // The height follows the widget's own size hint, which depends on font and style, so
            // no fixed number is expected.
            QCOMPARE(f->height(), f->sizeHint().height());
            QCOMPARE(f->length(), 6);
        }
    }

    void gridHeaderNumbersAndColumns() {
        ChannelGrid* grid = form->PrivateFreq;
        QCOMPARE(grid->columnCount(), 3);
        QCOMPARE(grid->rowCount(), 20);
        const QStringList headers{"NO.", "Freq(KHz)", "Power"};
        for (int c = 0; c < 3; ++c)
            QCOMPARE(grid->horizontalHeaderItem(c)->text(), headers[c]);
        for (int r = 0; r < 20; ++r) {
            QCOMPARE(grid->item(r, 0)->text(), QString::number(r + 1));
            QVERIFY(!(grid->item(r, 0)->flags() & Qt::ItemIsEditable));
        }
        // Column boundaries at 33, 126 and 246 pixels from the inner edge.
        QCOMPARE(grid->columnWidth(0), 33);
        // Boundaries are sums of widths: 33, then 33 + 93 = 126, then 126 + 120 = 246.
        QCOMPARE(grid->columnWidth(0) + grid->columnWidth(1), 126);
        QCOMPARE(grid->columnWidth(0) + grid->columnWidth(1) + grid->columnWidth(2), 246);
        // TopRow() counts from 1, so an unscrolled grid, with Qt's row 0 on top, reports 1.
        QCOMPARE(grid->TopRow(), 1);
    }

    void gridShowsHeaderAndExactlyFiveRows() {
        form->show();
        // isVisible() is false for any child of a hidden window, so the scroll bar checks need the
        // form on screen.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        ChannelGrid* grid = form->PrivateFreq;
        QCOMPARE(grid->viewport()->height(), 5 * 25);
        QCOMPARE(grid->rowAt(0), 0);
        // Pixel 124 is the viewport's last; landing in row 4 shows that no sixth row peeks in.
        QCOMPARE(grid->rowAt(5 * 25 - 1), 4);
        QVERIFY(grid->verticalScrollBar()->isVisible());
        QVERIFY(!grid->horizontalScrollBar()->isVisible());
    }

    // Item i of n in c columns goes to column i / r, row i % r, r = ceil(n / c);
    // width (W - 10) / c, height (H - 16 - 5) / r, left 8 + column * width,
    // top 17 + ((H - 21) % r) / 2 + row * height.
    void radioGroupItems_data() {
        QTest::addColumn<QString>("group");
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRect>("place");
        // Nine bands in two columns give r = 5, width (201 - 10) / 2 = 95 and height 140 / 5 = 28.
        // Item 4 ends the first column at 17 + 4 * 28 = 129, and item 5 starts the second at 8 +
        // 95 = 103.
        QTest::newRow("band INT") << "BandSelect" << 0 << "INT" << QRect(8, 17, 95, 28);
        QTest::newRow("band BELGIUM") << "BandSelect" << 4 << "BELGIUM" << QRect(8, 129, 95, 28);
        QTest::newRow("band NORWAY") << "BandSelect" << 5 << "NORWAY" << QRect(103, 17, 95, 28);
        QTest::newRow("band FINLAND") << "BandSelect" << 8 << "FINLAND" << QRect(103, 101, 95, 28);
        QTest::newRow("mode DSC ONLY") << "RadioGroup1" << 1 << "DSC ONLY" << QRect(8, 35, 247, 18);
        QTest::newRow("mode ATIS ONLY")
            << "RadioGroup1" << 2 << "ATIS ONLY" << QRect(255, 17, 247, 18);
        QTest::newRow("mode none")
            << "RadioGroup1" << 3 << "NO DSC AND ATIS" << QRect(255, 35, 247, 18);
        // Two items in two columns make a single row, so each takes the full height, 73 - 21 = 52.
        QTest::newRow("private Enable")
            << "PrivateChannel" << 1 << "Enable" << QRect(143, 17, 135, 52);
        QTest::newRow("wx OFF") << "IntWxOnOff" << 1 << "INT Wx OFF" << QRect(8, 39, 151, 22);
        QTest::newRow("swap ON") << "SwapOnOff" << 0 << "SWAP BAND BETWEEN USA AND INT ON"
                                 << QRect(8, 17, 311, 22);
    }
    void radioGroupItems() {
        QFETCH(QString, group);
        QFETCH(int, item);
        QFETCH(QString, text);
        QFETCH(QRect, place);
        auto* g = form->findChild<RadioGroup*>(group);
        QVERIFY(g);
        QCOMPARE(g->button(item)->text(), text);
        QCOMPARE(g->button(item)->geometry(), place);
    }

    void windowFrameAndFocus() {
        QCOMPARE(form->windowTitle(), QStringLiteral("Veskal Radio"));
        QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(form->windowFlags() & Qt::WindowMinimizeButtonHint);
        QCOMPARE(form->minimumSize(), QSize(649, 417));
        QCOMPARE(form->maximumSize(), QSize(649, 417));
        form->show();
        // QApplication::focusWidget() is null until the window is active, so being exposed would
        // not be enough here.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QCOMPARE(QApplication::focusWidget(), form->BandSelect->button(0));
    }

    void focusStartsAtTheSelectedBandPlan() {
        // The form from init() must go first: the file below has to exist before the form under
        // test is constructed.
        form.reset();
        ConfigImage.fill(0);
        QFile file(folder.datPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray bytes(reinterpret_cast<const char*>(DefaultImage.data()), 97);
        // Byte 10 holds the band, so the fourth button, index 3, should take the focus instead of
        // button 0.
        bytes[10] = 3;
        file.write(bytes);
        file.close();
        form = std::make_unique<TForm1>(folder.exePath());
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QCOMPARE(QApplication::focusWidget(), form->BandSelect->button(3));
        // The folder is shared by the whole class, so a file left here would be there for forms
        // built later.
        QFile::remove(folder.datPath());
    }
};

VESKAL_TEST_MAIN(TestLayout)
#include "test_layout.moc"
