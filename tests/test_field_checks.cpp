// SPDX-License-Identifier: GPL-3.0-or-later
// Leaving the entry fields of the real window: the checks, their messages,
// what is stored, and what a rejected field stops.

#include "dialogs.h"
#include "form_driver.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>

namespace {
// The window's wording is compared character for character, so a changed letter or dash in it
// fails these tests. The nine and six dashes are also what the image readers return for an unset
// identity or frequency. test_field_rules.cpp spells out the same four texts, so they have to
// change together.
const QString IdentityMessage = QStringLiteral("Please input 9 Digit or \"---------\"!");
const QString RangeMessage =
    QStringLiteral("Frequence must be in the range of 155075kHz to 163025kHz!");
const QString StepMessage = QStringLiteral("Frequence data Error!");
const QString FreqMessage = QStringLiteral("Please input 6 Digit or \"------\"!");

// Two hex digits make one byte, so stored values read like typed ones: "15512501" is 155125 kHz in
// three bytes, then the power byte 1.
QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}
} // namespace

// The tests open the window on a folder and image of their own, act on it by key, mouse or code,
// and then compare ConfigImage, the focus and the message boxes caught. Leaving a field is what
// checks and stores it; typing alone changes no byte of the image. The window and the tests share
// the global ConfigImage, so snapshots of it are taken after openForm has loaded the file. A
// BoxCatcher is created before the action whose messages it records.
class FieldChecksTest : public QObject {
    Q_OBJECT

    // Checks that exactly one simple message dialog with this text was shown.
    static void checkOneMessage(const BoxCatcher& boxes, const QString& text) {
        // The count comes first because a failed QCOMPARE returns from this helper, so seen[0] is
        // not read from an empty list. The return leaves only the helper; the calling test goes
        // on.
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].title, ProgramTitle);
        QCOMPARE(boxes.seen[0].text, text);
        QCOMPARE(boxes.seen[0].icon, QMessageBox::NoIcon);
        QCOMPARE(boxes.seen[0].buttons, QStringList{QStringLiteral("OK")});
    }

private slots:
    void frequencyIsCheckedOnTab_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("entry");
        // Entry 2 holds 15 50 75 at Low power before each row.
        QTest::newRow("upper bound") << "163025" << QString() << hex("16302501");
        QTest::newRow("lower bound") << "155075" << QString() << hex("15507501");
        // Accepted values lie on a 25 kHz grid that starts at the lower bound: 160100 - 155075 =
        // 5025, which is 201 steps.
        QTest::newRow("on the step") << "160100" << QString() << hex("16010001");
        // A rejected row expects the default of entry 2 untouched: 155075 + 2 * 25 = 155125,
        // followed by the power byte 01. 163050 is itself on the grid, one step past the top, so
        // only the range can refuse it.
        QTest::newRow("above range") << "163050" << RangeMessage << hex("15512501");
        QTest::newRow("zero") << "000000" << RangeMessage << hex("15512501");
        QTest::newRow("below range") << "155050" << RangeMessage << hex("15512501");
        // 155090 is inside the range but 15 kHz above the lower bound, between two grid points, so
        // it gets the other message.
        QTest::newRow("off the step") << "155090" << StepMessage << hex("15512501");
        QTest::newRow("incomplete") << "12" << FreqMessage << hex("15512501");
        QTest::newRow("five digits") << "15515" << FreqMessage << hex("15512501");
        // An emptied field counts as unset, not as incomplete: it is accepted and stored as three
        // AA bytes, and the power byte stays 01.
        QTest::newRow("emptied") << "" << QString() << hex("AAAAAA01");
    }
    void frequencyIsCheckedOnTab() {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QByteArray, entry);
        ExeFolder folder;
        TConfigImage file = DefaultImage;
        // The default power byte is 0. Setting it to 1 makes the fourth byte of each expected
        // entry show that storing a frequency leaves the power alone.
        file[entryOffset(2) + offs::EntryPower] = 1;
        auto form = openForm(folder, file);
        DigitField* field = form->Freq[2];

        typeInto(field, typed);
        // Taken after typing and before Tab, so the later comparison covers the whole image and
        // not just the four bytes of entry 2.
        const TConfigImage before = ConfigImage;
        BoxCatcher boxes;
        QTest::keyClick(field, Qt::Key_Tab);
        QCOMPARE(entryBytes(2), entry);
        if (message.isEmpty()) {
            QVERIFY(boxes.seen.isEmpty());
            QCOMPARE(QApplication::focusWidget(), form->Freq[3]);
        } else {
            checkOneMessage(boxes, message);
            // The focus may come back only after the key event has been handled, so the comparison
            // is retried while events are processed.
            QTRY_COMPARE(QApplication::focusWidget(), field);
            QVERIFY(ConfigImage == before);
            // Six blanks would mean the refusal had cleared the field; the rejected text has to
            // stay there to be corrected.
            QVERIFY(field->fieldText() != QString(6, QLatin1Char(' ')));
        }
    }

    void identityIsCheckedOnTab_data() {
        QTest::addColumn<QString>("fieldName");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QByteArray>("bytes");
        // Nine digits take nine half-bytes of five, and the last half is 0: 123456789 becomes 12
        // 34 56 78 90.
        QTest::newRow("complete") << "MMSI"
                                  << "123456789" << true << hex("1234567890");
        QTest::newRow("leading zeros") << "MMSI"
                                       << "002110001" << true << hex("0021100010");
        QTest::newRow("incomplete") << "MMSI"
                                    << "12345" << false << hex("9876543210");
        // Empty is a valid identity, stored as nine A half-bytes and the closing 0.
        QTest::newRow("emptied") << "MMSI"
                                 << "" << true << hex("AAAAAAAAA0");
        QTest::newRow("ATIS complete") << "ATIS_MMSI"
                                       << "923456789" << true << hex("9234567890");
        QTest::newRow("ATIS incomplete") << "ATIS_MMSI"
                                         << "9234" << false << hex("9876543210");
    }
    void identityIsCheckedOnTab() {
        QFETCH(QString, fieldName);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        ExeFolder folder;
        TConfigImage file = DefaultImage;
        const QByteArray stored = hex("9876543210");
        // Both identities start from the same bytes, which differ from the default, so a rejected
        // row can expect 9876543210 whichever field it uses.
        std::copy(stored.begin(), stored.end(), file.begin() + offs::MMSI);
        std::copy(stored.begin(), stored.end(), file.begin() + offs::ATIS_MMSI);
        auto form = openForm(folder, file);
        auto* field = form->findChild<DigitField*>(fieldName);
        const std::size_t base = fieldName == QStringLiteral("MMSI") ? offs::MMSI : offs::ATIS_MMSI;

        typeInto(field, typed);
        BoxCatcher boxes;
        QTest::keyClick(field, Qt::Key_Tab);
        // QTEST compares with the named column of the current row, which is why "bytes" is not
        // fetched above.
        QTEST(bytesAt(ConfigImage, base, 5), "bytes");
        if (accepted) {
            QVERIFY(boxes.seen.isEmpty());
            QVERIFY(QApplication::focusWidget() != field);
        } else {
            checkOneMessage(boxes, IdentityMessage);
            QTRY_COMPARE(QApplication::focusWidget(), field);
            // fieldText keeps the full width, so "12345" is compared as those five digits and four
            // blanks.
            QCOMPARE(field->fieldText(), typed.leftJustified(9, QLatin1Char(' ')));
        }
    }

    // A rejected field keeps the focus, and the control clicked does not act.
    void rejectedFieldStopsTheClickedControl() {
        ExeFolder folder;
        auto form = openForm(folder);
        // The spy counts clicks that BitBtn2 really emits, so a press swallowed by the rejected
        // field leaves it at 0.
        QSignalSpy sends(form->BitBtn2, &QPushButton::clicked);
        const TConfigImage start = ConfigImage;
        DigitField* field = form->Freq[1];
        typeInto(field, QStringLiteral("12"));
        {
            BoxCatcher boxes;
            // Leaving backwards has to run the same check as leaving with Tab.
            QTest::keyClick(field, Qt::Key_Backtab, Qt::ShiftModifier);
            checkOneMessage(boxes, FreqMessage);
            QTRY_COMPARE(QApplication::focusWidget(), field);
        }

        // The targets differ in kind: push buttons, a power choice, a radio button, group items,
        // the grid and another entry field. Apart from the last two, a click that got through
        // would also change something compared after the loop.
        const QList<QWidget*> targets = {form->BitBtn2,
                                         form->BitBtn3,
                                         form->Low[3],
                                         form->RadioButton2,
                                         form->BandSelect->button(4),
                                         form->IntWxOnOff->button(0),
                                         form->PrivateFreq->viewport(),
                                         form->MMSI};
        for (QWidget* target : targets) {
            // A new catcher for each target makes the expected count of one message apply to that
            // click alone.
            BoxCatcher boxes;
            clickButton(target);
            checkOneMessage(boxes, FreqMessage);
            QTRY_COMPARE(QApplication::focusWidget(), field);
        }
        QCOMPARE(sends.count(), 0);
        QVERIFY(form->isVisible());
        // Closing the window writes this file, so its absence, with the form still visible, shows
        // that BitBtn3 did not act.
        QVERIFY(!QFile::exists(folder.datPath()));
        QVERIFY(!form->Low[3]->isChecked());
        QVERIFY(form->RadioButton1->isChecked());
        QCOMPARE(form->BandSelect->itemIndex(), 0);
        // Item 1 is the starting choice, because the option bit is clear by default; the click in
        // the loop was on item 0.
        QCOMPARE(form->IntWxOnOff->itemIndex(), 1);
        QCOMPARE(field->fieldText(), QStringLiteral("12    "));
        QVERIFY(ConfigImage == start);

        // Corrected, the next click goes through.
        typeInto(field, QStringLiteral("157000"));
        BoxCatcher none;
        // One click does two things here. Leaving the field stores 157000 in entry 1, and then the
        // button sets the power of entry 3, whose frequency stays at 155075 + 3 * 25 = 155150.
        clickButton(form->Low[3]);
        QVERIFY(none.seen.isEmpty());
        QVERIFY(form->Low[3]->isChecked());
        QCOMPARE(entryBytes(1), hex("15700000"));
        QCOMPARE(entryBytes(3), hex("15515001"));
    }

    // Clicking what takes no focus leaves nothing, so nothing is checked.
    void clickOnLabelOrFrameChecksNothing() {
        ExeFolder folder;
        auto form = openForm(folder);
        typeInto(form->MMSI, QStringLiteral("123"));
        BoxCatcher boxes;
        // The point (2, 2) is close to the corner, so in the group boxes the click meets the frame
        // and not one of the items inside.
        for (QWidget* target : QList<QWidget*>{form->Label1, form->Panel1, form->BandSelect,
                                               form->Power[2], form->Box232})
            QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(2, 2));
        // Gives a check that is run later from the event loop time to show itself before the
        // absence of messages is tested.
        QTest::qWait(20);
        QVERIFY(boxes.seen.isEmpty());
        QCOMPARE(QApplication::focusWidget(), form->MMSI);
    }

    void clickOnScrollBarScrollsPastRejectedText() {
        ExeFolder folder;
        auto form = openForm(folder);
        // Read from the image, not from the field, since the fields show other entries once the
        // grid has scrolled.
        const QByteArray entry0 = entryBytes(0);
        typeInto(form->Freq[0], QStringLiteral("12"));
        BoxCatcher boxes;
        clickScrollBar(form->PrivateFreq->verticalScrollBar(), QStyle::SC_ScrollBarAddLine);
        checkOneMessage(boxes, FreqMessage);
        // The grid starts at row 1, so one step down gives 2. Unlike the controls in the test
        // above, the scroll bar still acts after the refusal: the message appears, the rows move
        // and "12" is stored nowhere.
        QCOMPARE(form->PrivateFreq->TopRow(), 2);
        QCOMPARE(shownFreqs(*form), storedFreqs(2));
        QCOMPARE(entryBytes(0), entry0);
        QTRY_COMPARE(QApplication::focusWidget(), form->Freq[0]);
    }

    void acceptedValueThenScrollBarClickStoresAndScrolls() {
        ExeFolder folder;
        auto form = openForm(folder);
        typeInto(form->Freq[0], QStringLiteral("158000"));
        BoxCatcher boxes;
        clickScrollBar(form->PrivateFreq->verticalScrollBar(), QStyle::SC_ScrollBarAddLine);
        QVERIFY(boxes.seen.isEmpty());
        // Entry 0 must receive the value although the same click scrolls the grid, so the field
        // has to be stored under its old row.
        QCOMPARE(entryBytes(0), hex("15800000"));
        QCOMPARE(form->PrivateFreq->TopRow(), 2);
        // With nothing to correct, the focus stays on the grid instead of returning to the field.
        QCOMPARE(QApplication::focusWidget(), form->PrivateFreq);
    }

    // A damaged identity with hex letters passes the check; the writer's
    // conversion then fails like any platform failure and writes nothing.
    void damagedIdentityFailsToConvert() {
        ExeFolder folder;
        TConfigImage file = DefaultImage;
        const QByteArray damaged = hex("1234ABCD50");
        std::copy(damaged.begin(), damaged.end(), file.begin() + offs::MMSI);
        auto form = openForm(folder, file);
        // The first four bytes are shown as hex, so AB and CD appear as letters, and the last byte
        // gives its upper half, 5. That makes nine characters with no blank, which is all the
        // check asks for.
        QCOMPARE(form->MMSI->text(), QStringLiteral("1234ABCD5"));
        clickInto(form->MMSI);
        BoxCatcher boxes;
        QTest::keyClick(form->MMSI, Qt::Key_Tab);
        QVERIFY(boxes.waitFor(1));
        // The Critical icon tells this failure apart from a refused entry, whose box has no icon.
        QCOMPARE(boxes.seen[0].icon, QMessageBox::Critical);
        QCOMPARE(boxes.seen[0].title, ProgramTitle);
        QVERIFY(boxes.seen[0].text.contains(QLatin1Char('A')));
        QCOMPARE(bytesAt(ConfigImage, offs::MMSI, 5), damaged);
    }

    void damagedEntryIsStoredOnlyWhenLeft() {
        ExeFolder folder;
        TConfigImage file = DefaultImage;
        // The reader prints each half-byte in decimal, so 1F 50 75 comes out as the seven digits
        // 1155075, while the six-place field shows 155075.
        file[entryOffset(0)] = 0x1F;
        auto form = openForm(folder, file);
        QCOMPARE(form->Freq[0]->fieldText(), QStringLiteral("155075"));
        QCOMPARE(entryBytes(0), hex("1F507500"));
        clickInto(form->Freq[0]);
        // Loading and entering the field must not repair the bytes. Only leaving it stores the
        // text shown, even though nobody typed anything, and that turns 1F into 15.
        QCOMPARE(entryBytes(0), hex("1F507500"));
        QTest::keyClick(form->Freq[0], Qt::Key_Tab);
        QCOMPARE(entryBytes(0), hex("15507500"));
    }

    void closeButtonLeavesTheFieldOtherClosesDoNot_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QByteArray>("savedEntry");
        // A mouse click on the button takes the focus from the field, so 159500 is stored before
        // the file is saved. The other two ways close with the field still focused, and the
        // default 155075 is saved.
        QTest::newRow("Close button click") << "click" << hex("15950000");
        QTest::newRow("title-bar close") << "close" << hex("15507500");
        QTest::newRow("Alt+C") << "alt-c" << hex("15507500");
    }
    void closeButtonLeavesTheFieldOtherClosesDoNot() {
        QFETCH(QString, how);
        ExeFolder folder;
        auto form = openForm(folder);
        typeInto(form->Freq[0], QStringLiteral("159500"));
        BoxCatcher boxes;
        if (how == QStringLiteral("click"))
            QTest::mouseClick(form->BitBtn3, Qt::LeftButton);
        else if (how == QStringLiteral("close"))
            form->close();
        else
            QTest::keyClick(form->Freq[0], Qt::Key_C, Qt::AltModifier);
        QVERIFY(boxes.seen.isEmpty());
        QTRY_VERIFY(!form->isVisible());
        // The form's own focusWidget is asked because it still remembers its last focused child
        // when the window is hidden.
        if (how != QStringLiteral("click")) // the field was never left
            QCOMPARE(form->focusWidget(), form->Freq[0]);
        const QByteArray saved = fileBytes(folder.datPath());
        QCOMPARE(saved.size(), 97);
        QTEST(saved.mid(static_cast<qsizetype>(entryOffset(0)), 4), "savedEntry");
    }

    void choiceClicksStoreTheirByte_data() {
        QTest::addColumn<QString>("group");
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("band plan") << "BandSelect" << 7 << int(offs::BandSelect) << 0 << 7;
        QTest::newRow("private channel")
            << "PrivateChannel" << 1 << int(offs::PrivateChannel) << 0 << 1;
        // Item 0 is ON and sets the bit, item 1 is OFF and clears it. INT Wx uses bit 0 (FF to FE)
        // and swap uses bit 1 (FF to FD); the other bits must survive.
        QTest::newRow("INT Wx OFF") << "IntWxOnOff" << 1 << int(offs::OptionFlags) << 0xFF << 0xFE;
        QTest::newRow("INT Wx ON") << "IntWxOnOff" << 0 << int(offs::OptionFlags) << 0xF0 << 0xF1;
        QTest::newRow("swap OFF") << "SwapOnOff" << 1 << int(offs::OptionFlags) << 0xFF << 0xFD;
        QTest::newRow("swap ON") << "SwapOnOff" << 0 << int(offs::OptionFlags) << 0x01 << 0x03;
        QTest::newRow("mode") << "RadioGroup1" << 2 << int(offs::DscAtisMode) << 0 << 2;
        // The selected item clicked again runs nothing: the odd byte stays.
        QTest::newRow("same item") << "PrivateChannel" << 0 << int(offs::PrivateChannel) << 5 << 5;
    }
    void choiceClicksStoreTheirByte() {
        QFETCH(QString, group);
        QFETCH(int, item);
        QFETCH(int, offset);
        QFETCH(int, before);
        ExeFolder folder;
        TConfigImage file = DefaultImage;
        file[static_cast<std::size_t>(offset)] = static_cast<std::uint8_t>(before);
        auto form = openForm(folder, file);
        // Opening the window must leave the byte as loaded, even the odd 5, which is merely shown
        // as item 0.
        QCOMPARE(int(ConfigImage[static_cast<std::size_t>(offset)]), before);
        const TConfigImage start = ConfigImage;
        auto* radioGroup = form->findChild<RadioGroup*>(group);
        clickButton(radioGroup->button(item));
        QCOMPARE(radioGroup->itemIndex(), item);
        QTEST(int(ConfigImage[static_cast<std::size_t>(offset)]), "after");
        for (std::size_t i = 0; i < ConfigImage.size(); ++i)
            if (i != static_cast<std::size_t>(offset))
                QCOMPARE(ConfigImage[i], start[i]);
    }

    // Selecting from code runs a group's handler too, but only on a change.
    void choiceFromCodeRunsHandlerOnlyOnChange() {
        ExeFolder folder;
        auto form = openForm(folder);
        form->RadioGroup1->setItemIndex(1);
        QCOMPARE(int(ConfigImage[offs::DscAtisMode]), 1);
        // The 9 is a marker: if choosing item 1 again ran the handler, it would be overwritten
        // with 1.
        ConfigImage[offs::DscAtisMode] = 9;
        form->RadioGroup1->setItemIndex(1);
        QCOMPARE(int(ConfigImage[offs::DscAtisMode]), 9);
    }

    // Tab walks every control in the window's order, from the band plan on.
    void tabOrderStartsAtBandPlan() {
        ExeFolder folder;
        TConfigImage file = DefaultImage;
        file[offs::BandSelect] = 3;
        file[entryOffset(2) + offs::EntryPower] = 1;
        auto form = openForm(folder, file);
        // A group of radio buttons is a single stop, at its checked button. Band plan 3 and the
        // Low power of entry 2 move two of these stops away from their defaults, so the list has
        // button(3) and Low[2].
        const QList<QWidget*> expected = {form->BandSelect->button(3),
                                          form->PrivateChannel->button(0),
                                          form->PrivateFreq,
                                          form->High[0],
                                          form->High[1],
                                          form->Low[2],
                                          form->High[3],
                                          form->High[4],
                                          form->BitBtn3,
                                          form->Freq[0],
                                          form->Freq[1],
                                          form->Freq[2],
                                          form->Freq[3],
                                          form->Freq[4],
                                          form->MMSI,
                                          form->ATIS_MMSI,
                                          form->RadioButton1,
                                          form->BitBtn2,
                                          form->IntWxOnOff->button(1),
                                          form->SwapOnOff->button(1),
                                          form->RadioGroup1->button(3),
                                          form->BandSelect->button(3)};
        QCOMPARE(QApplication::focusWidget(), expected.front());
        BoxCatcher boxes;
        for (qsizetype i = 1; i < expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), expected[i]);
        }
        // Walking through unedited fields leaves each of them with an acceptable value, so no
        // message may appear, and the grid must not scroll.
        QVERIFY(boxes.seen.isEmpty());
        QCOMPARE(form->PrivateFreq->TopRow(), 1);
    }
};

VESKAL_TEST_MAIN(FieldChecksTest)
#include "test_field_checks.moc"
