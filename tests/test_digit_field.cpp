// SPDX-License-Identifier: GPL-3.0-or-later
// The fixed-position digit field, driven by real key events.

#include "digit_field.h"
#include "test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QVBoxLayout>

// Drives a DigitField by its program interface, then by key events, the clipboard and drag events
// sent to a shown window. Most checks start from 155075 in a field of six, so a changed position
// stands out. The field is read in two forms: text() shows a blank position as a hyphen, while
// fieldText() gives it as a space. Throughout, an edit replaces or blanks positions and never
// shifts their neighbours, so the length stays fixed.
class DigitFieldTest : public QObject {
    Q_OBJECT

    // A window with a plain line edit before the field, to tab from.
    struct Host {
        // Owns the line edit and the field as its child widgets, so they go when the Host does.
        QWidget window;
        QLineEdit* before;
        DigitField* field;
        explicit Host(int length) {
            auto* layout = new QVBoxLayout(&window);
            before = new QLineEdit(&window);
            field = new DigitField(length, &window);
            layout->addWidget(before);
            layout->addWidget(field);
            window.show();
            window.activateWindow();
            // Key focus needs an active window, so the constructor waits for it. A failure gives a
            // warning and the test goes on, so a focus check that fails later may have its cause
            // here.
            if (!QTest::qWaitForWindowActive(&window))
                qWarning("host window not active");
        }
        // Focus by Tab from the line edit before: the whole field is selected.
        void tabIn() {
            // Focus goes to the line edit first, even if the field has it already, so that Tab
            // really enters the field anew and makes a new selection.
            before->setFocus();
            QTest::keyClick(before, Qt::Key_Tab);
        }
        // Focus with the cursor at a position, nothing selected.
        void focusAt(int position) {
            // A reason other than Tab does not select the text. The deselect is for a field that
            // already has focus, where setFocus changes nothing and an earlier selection would
            // remain.
            field->setFocus(Qt::OtherFocusReason);
            field->deselect();
            field->setCursorPosition(position);
        }
    };

private slots:
    void programTextIsPaddedOrCut_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("put");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("read");
        // Two characters short of six, so two blanks go in on the left and the digits stay at the
        // right end.
        QTest::newRow("short padded left") << 6 << "5075"
                                           << "--5075"
                                           << "  5075";
        // Seven characters into six positions: the first is dropped and the last six are kept.
        QTest::newRow("long keeps last") << 6 << "1155075"
                                         << "155075"
                                         << "155075";
        QTest::newRow("hyphens empty") << 6 << "------"
                                       << "------"
                                       << "      ";
        // Spaces and hyphens both count as blank positions. Five characters also get one blank on
        // the left, which gives -1-2-3.
        QTest::newRow("spaces and hyphens") << 6 << "1 2-3"
                                            << "-1-2-3"
                                            << " 1 2 3";
        QTest::newRow("empty text") << 9 << ""
                                    << "---------"
                                    << "         ";
        // Text put in by the program may hold letters, although a typed letter is refused further
        // down.
        QTest::newRow("hex letters kept") << 9 << "1234ABCD5"
                                          << "1234ABCD5"
                                          << "1234ABCD5";
        QTest::newRow("long identity") << 9 << "00123456789"
                                       << "123456789"
                                       << "123456789";
    }
    void programTextIsPaddedOrCut() {
        QFETCH(int, length);
        QFETCH(QString, put);
        DigitField field(length);
        field.putText(put);
        // QTEST compares with the named column of the current row, so those columns need no
        // QFETCH.
        QTEST(field.text(), "shown");
        QTEST(field.fieldText(), "read");
    }

    // Each digit replaces the one under the cursor and moves the cursor on by one. In 155075, a 9
    // typed at position 2 gives 159075 and leaves the cursor at 3.
    void digitsOverwriteWithoutShifting() {
        Host host(6);
        host.focusAt(0);
        QTest::keyClicks(host.field, QStringLiteral("155"));
        QCOMPARE(host.field->fieldText(), QStringLiteral("155   "));
        QCOMPARE(host.field->text(), QStringLiteral("155---"));
        QCOMPARE(host.field->cursorPosition(), 3);

        host.field->putText(QStringLiteral("155075"));
        host.focusAt(2);
        QTest::keyClick(host.field, Qt::Key_9);
        QCOMPARE(host.field->fieldText(), QStringLiteral("159075"));
        QCOMPARE(host.field->cursorPosition(), 3);
    }

    // Space and hyphen are refused as keys even though they stand for a blank in the field's text;
    // blanking is done with Delete and Backspace.
    void otherKeysBeepAndChangeNothing_data() {
        QTest::addColumn<QChar>("key");
        QTest::newRow("space") << QChar(' ');
        QTest::newRow("hyphen") << QChar('-');
        QTest::newRow("letter") << QChar('a');
        QTest::newRow("plus") << QChar('+');
        QTest::newRow("point") << QChar('.');
    }
    void otherKeysBeepAndChangeNothing() {
        QFETCH(QChar, key);
        Host host(6);
        host.field->putText(QStringLiteral("155075"));
        host.focusAt(2);
        // Set up after the text and cursor are in place, so that it counts beeps from the key
        // press alone.
        QSignalSpy beeps(host.field, &DigitField::beeped);
        QTest::keyClick(host.field, key.toLatin1());
        QCOMPARE(beeps.count(), 1);
        QCOMPARE(host.field->fieldText(), QStringLiteral("155075"));
        QCOMPARE(host.field->cursorPosition(), 2);
    }

    void digitAfterLastPositionIsRefused() {
        Host host(6);
        host.field->putText(QStringLiteral("155075"));
        // Positions run from 0 to 5, so cursor 6 is behind the last one and has no digit to
        // overwrite.
        host.focusAt(6);
        QSignalSpy beeps(host.field, &DigitField::beeped);
        QTest::keyClick(host.field, Qt::Key_1);
        QCOMPARE(beeps.count(), 1);
        QCOMPARE(host.field->fieldText(), QStringLiteral("155075"));
    }

    void deleteAndBackspaceBlank() {
        Host host(6);
        host.field->putText(QStringLiteral("155075"));
        host.focusAt(1);
        // Delete blanks the position after the cursor and leaves the cursor where it is, so 155075
        // becomes 1 5075 with the cursor still at 1.
        QTest::keyClick(host.field, Qt::Key_Delete);
        QCOMPARE(host.field->fieldText(), QStringLiteral("1 5075"));
        QCOMPARE(host.field->cursorPosition(), 1);

        host.focusAt(4);
        // Backspace blanks the position before the cursor and steps onto it: from 4 it clears the
        // 0 at position 3.
        QTest::keyClick(host.field, Qt::Key_Backspace);
        QCOMPARE(host.field->fieldText(), QStringLiteral("1 5 75"));
        QCOMPARE(host.field->cursorPosition(), 3);

        host.focusAt(0);
        QTest::keyClick(host.field, Qt::Key_Backspace); // nothing before the first position
        QCOMPARE(host.field->fieldText(), QStringLiteral("1 5 75"));

        host.focusAt(4);
        // Selects positions 4 and 5, so one Delete blanks both. The text is still six characters
        // long afterwards.
        QTest::keyClick(host.field, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(host.field, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(host.field, Qt::Key_Delete);
        QCOMPARE(host.field->fieldText(), QStringLiteral("1 5   "));
        QCOMPARE(host.field->text().size(), 6);
    }

    void tabEntrySelectsAllAndFirstKeyBlanksIt() {
        Host host(6);
        host.field->putText(QStringLiteral("155075"));
        host.tabIn();
        QCOMPARE(QApplication::focusWidget(), host.field);
        QCOMPARE(host.field->selectedText(), QStringLiteral("155075"));
        QSignalSpy beeps(host.field, &DigitField::beeped);
        // The first key after entry blanks the selected text before it is judged, so even a
        // refused letter leaves the field empty.
        QTest::keyClick(host.field, Qt::Key_X); // refused, but the selection is gone
        QCOMPARE(beeps.count(), 1);
        QCOMPARE(host.field->fieldText(), QStringLiteral("      "));

        host.field->putText(QStringLiteral("155075"));
        // Tabbing in again selects the new text, and this time the accepted digit lands in
        // position 0 of the blanked field.
        host.tabIn();
        QTest::keyClick(host.field, Qt::Key_7);
        QCOMPARE(host.field->fieldText(), QStringLiteral("7     "));
    }

    void escapeRestoresTextOfEntry() {
        Host host(9);
        host.field->putText(QStringLiteral("123456789"));
        host.tabIn();
        QTest::keyClicks(host.field, QStringLiteral("55"));
        QTest::keyClick(host.field, Qt::Key_Delete);
        QCOMPARE(host.field->fieldText(), QStringLiteral("55       "));
        // Escape goes back past all three keys to the text the field had when it got focus, not
        // just past the last one.
        QTest::keyClick(host.field, Qt::Key_Escape);
        QCOMPARE(host.field->fieldText(), QStringLiteral("123456789"));
    }

    void upDownAndUndoChangeNothing() {
        Host host(6);
        host.field->putText(QStringLiteral("155075"));
        host.focusAt(3);
        QTest::keyClick(host.field, Qt::Key_Up);
        QTest::keyClick(host.field, Qt::Key_Down);
        QCOMPARE(host.field->cursorPosition(), 3);
        // Gives undo an edit to take back. With 4 at position 3 the text is 155475, and Ctrl+Z
        // must leave it so.
        QTest::keyClick(host.field, Qt::Key_4);
        // The line edit's own editing keys cannot change the length.
        QTest::keyClick(host.field, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(host.field, Qt::Key_Backspace, Qt::ControlModifier);
        QCOMPARE(host.field->fieldText(), QStringLiteral("155475"));
        QCOMPARE(host.field->text(), QStringLiteral("155475"));
    }

    void pasteLaysTextOverPositions_data() {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("read");
        // The text goes over the positions from the cursor on: 12 at position 1 of 155075 replaces
        // 55 and gives 112075.
        QTest::newRow("digits") << "12" << 1 << "112075";
        // A character that is no digit still uses up its position and blanks it, so the 8 lands at
        // position 3.
        QTest::newRow("non-digits blank") << "9a-8" << 0 << "9  875";
        // Three positions are left from cursor 3, so 123 goes in and 456 is dropped.
        QTest::newRow("cut at the end") << "123456" << 3 << "155123";
    }
    void pasteLaysTextOverPositions() {
        QFETCH(QString, clipboard);
        QFETCH(int, cursor);
        QFETCH(QString, read);
        Host host(6);
        host.field->putText(QStringLiteral("155075"));
        QGuiApplication::clipboard()->setText(clipboard);
        host.focusAt(cursor);
        QTest::keyClick(host.field, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(host.field->fieldText(), read);

        // The same through the field's edit menu.
        host.field->putText(QStringLiteral("155075"));
        host.focusAt(cursor);
        // The caller owns the menu it gets here, so a unique_ptr deletes it.
        std::unique_ptr<QMenu> menu(host.field->createEditMenu());
        const QList<QAction*> actions = menu->actions();
        // The entry is found by its exact text, ampersand included, so renaming it in the field
        // breaks this search.
        const auto paste = std::find_if(actions.begin(), actions.end(), [](QAction* a) {
            return a->text() == QStringLiteral("&Paste");
        });
        QVERIFY(paste != actions.end());
        (*paste)->trigger();
        QCOMPARE(host.field->fieldText(), read);
    }

    void dropFollowsPasteRule() {
        Host host(6);
        host.field->putText(QStringLiteral("155075"));
        QMimeData data;
        data.setText(QStringLiteral("2x"));
        const QPoint start(3, host.field->height() / 2); // before the first position
        // The drag must be accepted on entry before the drop is sent, in the order a real drag
        // follows.
        QDragEnterEvent enter(start, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(host.field, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(start), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(host.field, &drop);
        // The drag offers both copy and move, and the field must choose copy, so that the source
        // is not told to remove its text.
        QCOMPARE(drop.dropAction(), Qt::CopyAction);
        // The 2 replaces position 0 and the x blanks position 1, as in a paste at the start.
        QCOMPARE(host.field->fieldText(), QStringLiteral("2 5075"));
    }
};

VESKAL_TEST_MAIN(DigitFieldTest)
#include "test_digit_field.moc"
