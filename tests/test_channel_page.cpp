// SPDX-License-Identifier: GPL-3.0-or-later
// The private channel page of the real window: five editor rows fixed over
// a scrolling grid of twenty channels.

#include "form_driver.h"

#include <QFrame>
#include <QHeaderView>
#include <QRadioButton>
#include <QSignalSpy>
#include <QWheelEvent>

namespace {
QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

// Default channels, with Low power on every odd entry, so each entry shows
// its own frequency and power.
TConfigImage channelImage() {
    TConfigImage image = DefaultImage;
    for (int e = 1; e < offs::EntryCount; e += 2)
        image[entryOffset(e) + offs::EntryPower] = 1;
    return image;
}

// Every editor row shows the entry beside its channel number.
void checkRowsShowEntries(const TForm1& form) {
    const int top = form.PrivateFreq->TopRow();
    QCOMPARE(shownFreqs(form), storedFreqs(top));
    for (int k = 0; k < TForm1::Rows; ++k) {
        const bool low = readPower(ConfigImage, top - 1 + k) != 0;
        QCOMPARE(form.Low[static_cast<std::size_t>(k)]->isChecked(), low);
        QCOMPARE(form.High[static_cast<std::size_t>(k)]->isChecked(), !low);
    }
}

void wheel(QWidget* widget, QPoint at, QPoint angle) {
    QWheelEvent event(QPointF(at), QPointF(widget->mapToGlobal(at)), QPoint(), angle, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

void focusGrid(TForm1& form) {
    // Column 0 of the first visible row is not covered by an editor.
    const QRect cell =
        form.PrivateFreq->visualItemRect(form.PrivateFreq->item(form.PrivateFreq->TopRow() - 1, 0));
    QTest::mouseClick(form.PrivateFreq->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(QApplication::focusWidget(), form.PrivateFreq);
}
} // namespace

class ChannelPageTest : public QObject {
    Q_OBJECT

private slots:
    void editorRowsLieOverFiveVisibleRows() {
        ExeFolder folder;
        auto form = openForm(folder);
        ChannelGrid* grid = form->PrivateFreq;
        QCOMPARE(grid->geometry(), QRect(256, 232, 281, 154));
        QCOMPARE(grid->horizontalHeaderItem(1)->text(), QStringLiteral("Freq(KHz)"));
        QCOMPARE(grid->item(19, 0)->text(), QStringLiteral("20"));
        for (int k = 0; k < TForm1::Rows; ++k) {
            const auto row = static_cast<std::size_t>(k);
            const int top = 232 + 25 * (k + 1);
            QCOMPARE(form->Freq[row]->geometry().topLeft(), QPoint(256 + 33, top));
            QCOMPARE(form->Freq[row]->width(), 94);
            QCOMPARE(form->Power[row]->geometry(), QRect(256 + 126, top, 121, 26));
        }
        // Header and exactly five data rows fill the inside of the 2-pixel frame.
        QCOMPARE(grid->frameWidth(), 2);
        QCOMPARE(grid->horizontalHeader()->height() + 5 * ChannelGrid::LineHeight,
                 grid->height() - 4);
        QCOMPARE(grid->verticalScrollBar()->maximum() + 1, 16);
        QCOMPARE(grid->TopRow(), 1);
    }

    void scrollBarRefillsRowsOnEveryStep() {
        ExeFolder folder;
        auto form = openForm(folder, channelImage());
        QScrollBar* bar = form->PrivateFreq->verticalScrollBar();
        QSignalSpy steps(bar, &QScrollBar::valueChanged);
        checkRowsShowEntries(*form);

        clickScrollBar(bar, QStyle::SC_ScrollBarAddLine);
        QCOMPARE(form->PrivateFreq->TopRow(), 2);
        checkRowsShowEntries(*form);

        clickScrollBar(bar, QStyle::SC_ScrollBarAddPage);
        QCOMPARE(form->PrivateFreq->TopRow(), 6);
        checkRowsShowEntries(*form);

        // Dragging the thumb to the end passes every row on the way.
        steps.clear();
        const QRect thumb = scrollBarPart(bar, QStyle::SC_ScrollBarSlider);
        QPoint at = thumb.center();
        QTest::mousePress(bar, Qt::LeftButton, {}, at);
        while (at.y() < bar->height()) {
            at.ry() += 2;
            QTest::mouseMove(bar, at);
        }
        QTest::mouseRelease(bar, Qt::LeftButton, {}, at);
        QCOMPARE(form->PrivateFreq->TopRow(), 16);
        QCOMPARE(steps.count(), 10);
        for (int i = 0; i < steps.count(); ++i)
            QCOMPARE(steps[i][0].toInt(), 6 + i);
        checkRowsShowEntries(*form);
        QCOMPARE(form->Freq[4]->fieldText(), QStringLiteral("155550"));

        clickScrollBar(bar, QStyle::SC_ScrollBarSubPage);
        QCOMPARE(form->PrivateFreq->TopRow(), 12);
        checkRowsShowEntries(*form);
    }

    void keysAndWheelScrollOnlyWithGridFocus() {
        ExeFolder folder;
        auto form = openForm(folder, channelImage());
        ChannelGrid* grid = form->PrivateFreq;

        // The wheel over the grid does nothing while a field has the focus.
        clickInto(form->Freq[0]);
        wheel(grid->viewport(), QPoint(10, 40), QPoint(0, -120 * 3));
        QCOMPARE(grid->TopRow(), 1);

        focusGrid(*form);
        struct Step {
            Qt::Key key;
            Qt::KeyboardModifiers mods;
            int topRow;
        };
        const Step steps[] = {
            {Qt::Key_PageDown, Qt::NoModifier, 5},   {Qt::Key_PageDown, Qt::NoModifier, 9},
            {Qt::Key_Down, Qt::ControlModifier, 10}, {Qt::Key_End, Qt::ControlModifier, 16},
            {Qt::Key_PageDown, Qt::NoModifier, 16},  {Qt::Key_Up, Qt::ControlModifier, 15},
            {Qt::Key_PageUp, Qt::NoModifier, 11},    {Qt::Key_Home, Qt::ControlModifier, 1},
        };
        for (const Step& step : steps) {
            QTest::keyClick(grid, step.key, step.mods);
            QCOMPARE(grid->TopRow(), step.topRow);
            checkRowsShowEntries(*form);
        }
        // Down moves the current row; the view follows once it leaves the view.
        QCOMPARE(grid->currentRow(), 0);
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(grid->TopRow(), 2);
        checkRowsShowEntries(*form);

        // One row of selection per wheel notch.
        wheel(grid->viewport(), QPoint(10, 40), QPoint(0, -120 * 2));
        QCOMPARE(grid->currentRow(), 7);
        QCOMPARE(grid->TopRow(), 4);
        checkRowsShowEntries(*form);
        QCOMPARE(QApplication::focusWidget(), grid);
    }

    void editsLandInTheEntriesShown() {
        ExeFolder folder;
        auto form = openForm(folder, channelImage());
        typeInto(form->Freq[0], QStringLiteral("156000"));
        focusGrid(*form); // leaves Freq0: entry 0
        QTest::keyClick(form->PrivateFreq, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(form->PrivateFreq->TopRow(), 16);
        typeInto(form->Freq[4], QStringLiteral("162500"));
        QTest::keyClick(form->Freq[4], Qt::Key_Tab); // entry 19
        clickButton(form->Low[3]);                   // entry 18, was High
        clickScrollBar(form->PrivateFreq->verticalScrollBar(), QStyle::SC_ScrollBarSubPage);
        clickScrollBar(form->PrivateFreq->verticalScrollBar(), QStyle::SC_ScrollBarSubPage);
        clickScrollBar(form->PrivateFreq->verticalScrollBar(), QStyle::SC_ScrollBarSubPage);
        clickScrollBar(form->PrivateFreq->verticalScrollBar(), QStyle::SC_ScrollBarSubPage);
        QCOMPARE(form->PrivateFreq->TopRow(), 1);
        QCOMPARE(form->Freq[0]->fieldText(), QStringLiteral("156000"));
        QCOMPARE(entryBytes(0), hex("15600000"));
        QCOMPARE(entryBytes(19), hex("16250001"));
        QCOMPARE(entryBytes(18), hex("15552501"));
        QCOMPARE(entryBytes(15), hex("15545001"));
    }

    void powerButtonStoresIntoEntryOfItsRow() {
        ExeFolder folder;
        auto form = openForm(folder);
        for (int i = 0; i < 3; ++i)
            clickScrollBar(form->PrivateFreq->verticalScrollBar(), QStyle::SC_ScrollBarAddLine);
        QCOMPARE(form->PrivateFreq->TopRow(), 4);
        const TConfigImage before = ConfigImage;
        clickButton(form->Low[2]);
        QCOMPARE(int(readPower(ConfigImage, 5)), 1);
        for (std::size_t i = 0; i < ConfigImage.size(); ++i)
            if (i != entryOffset(5) + offs::EntryPower)
                QCOMPARE(ConfigImage[i], before[i]);
        // Clicking the checked button again writes nothing.
        ConfigImage[entryOffset(5) + offs::EntryPower] = 7;
        clickButton(form->Low[2]);
        QCOMPARE(int(readPower(ConfigImage, 5)), 7);
    }

    // Other nonzero power bytes show Low; the byte becomes 1 only when its
    // row's Low button changes to checked.
    void oddPowerByteIsStoredOnlyOnAChange() {
        ExeFolder folder;
        TConfigImage file = DefaultImage;
        file[entryOffset(0) + offs::EntryPower] = 2; // start-up checks Low: becomes 1
        file[entryOffset(5) + offs::EntryPower] = 2; // row 4 showed High before: becomes 1
        file[entryOffset(6) + offs::EntryPower] = 2; // row 4 showed Low before: stays
        auto form = openForm(folder, file);
        QCOMPARE(int(readPower(ConfigImage, 0)), 1);
        QVERIFY(form->Low[0]->isChecked());
        QScrollBar* bar = form->PrivateFreq->verticalScrollBar();
        clickScrollBar(bar, QStyle::SC_ScrollBarAddLine);
        QVERIFY(form->Low[4]->isChecked());
        QCOMPARE(int(readPower(ConfigImage, 5)), 1);
        clickScrollBar(bar, QStyle::SC_ScrollBarAddLine);
        QVERIFY(form->Low[4]->isChecked());
        QCOMPARE(int(readPower(ConfigImage, 6)), 2);
    }
};

VESKAL_TEST_MAIN(ChannelPageTest)
#include "test_channel_page.moc"
