// SPDX-License-Identifier: GPL-3.0-or-later
// The port choice and Send through the real window, with pseudo-terminals
// standing in for COM1 and COM2 and the test reading the radio's end.

#include "accessible_events.h"
#include "command_line.h"
#include "config_image.h"
#include "dialogs.h"
#include "form_driver.h"
#include "main_window.h"
#include "pty_peer.h"
#include "serial_link.h"
#include "test_support.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolTip>

#include <functional>
#include <memory>
#include <optional>

namespace {
QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

// The frame of an image: bytes 0-95, then two zero bytes.
QByteArray frameOf(const TConfigImage& image) {
    QByteArray frame(reinterpret_cast<const char*>(image.data()), 96);
    frame.append(2, '\0');
    return frame;
}

// The note a Send leaves: a window of its own, drawn as a tooltip.
QLabel* shownNote() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowType() == Qt::ToolTip)
            if (auto* label = qobject_cast<QLabel*>(w))
                return label;
    return nullptr;
}

QString noteText() {
    const QLabel* note = shownNote();
    return note ? note->text() : QString();
}

// What a screen reader reads as a control's description.
QString descriptionOf(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Description) : QString();
}

// Calls back for every widget about to be shown, anywhere in the program.
class ShowWatch : public QObject {
public:
    explicit ShowWatch(std::function<void(QObject*)> seen) : seen_(std::move(seen)) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Show)
            seen_(object);
        return false;
    }

private:
    std::function<void(QObject*)> seen_;
};

// Records the port group's enabled state each time it changes.
class EnabledWatch : public QObject {
public:
    explicit EnabledWatch(QWidget* watched) : watched_(watched) {
        watched->installEventFilter(this);
    }
    QList<bool> changes;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (object == watched_ && event->type() == QEvent::EnabledChange)
            changes << watched_->isEnabled();
        return false;
    }

private:
    QWidget* watched_;
};
} // namespace

class TestSend : public QObject {
    Q_OBJECT
private slots:
    void init() {
        folder = std::make_unique<ExeFolder>();
        com1 = std::make_unique<PtyPeer>();
        com2 = std::make_unique<PtyPeer>();
        form = std::make_unique<TForm1>(folder->exePath());
        form->Com232Port->setDeviceForPort([this](int port) {
            if (port == 1 && !com1Device.isEmpty())
                return com1Device;
            return (port == 1 ? com1 : com2)->devicePath();
        });
        // The machine's own ports stay out of the texts.
        form->Com232Port->setPortLister([this] { return machinePorts; });
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }

    void cleanup() {
        QToolTip::hideText();
        machinePorts.clear();
        form.reset();
        com1Device.clear();
        com1.reset();
        com2.reset();
        folder.reset();
    }

    void sendAfterAFreshStartPutsTheDefaultFrameOnCom1() {
        QCOMPARE(form->Com232Port->CommPort(), 1);
        QVERIFY(!form->Com232Port->PortOpen()); // nothing touched the port at start-up
        const TConfigImage before = ConfigImage;

        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);

        const QByteArray frame = com1->read(98);
        QCOMPARE(frame.size(), 98);
        QCOMPARE(frame.first(20),
                 hex("AA AA AA AA A0 AA AA AA AA A0 00 00 15 50 75 00 15 51 00 00"));
        QCOMPARE(frame.last(6), hex("00 03 55 55 00 00"));
        TConfigImage expected = DefaultImage;
        expected[offs::DscAtisMode] = 3; // as start-up leaves it
        QCOMPARE(frame, frameOf(expected));
        QCOMPARE(com1->readAll(), QByteArray());
        QCOMPARE(com2->readAll(), QByteArray());

        // Sent on a line at 4800 baud, 8 data bits, no parity, 1 stop bit.
        const termios line = com1->lineSettings();
        QCOMPARE(cfgetospeed(&line), speed_t(B4800));
        QCOMPARE(line.c_cflag & CSIZE, tcflag_t(CS8));
        QCOMPARE(line.c_cflag & (PARENB | CSTOPB), tcflag_t(0));

        QVERIFY(ConfigImage == before);
        QVERIFY(form->Com232Port->PortOpen()); // stays open until the next Send or port change
        QVERIFY(form->Box232->isEnabled());
        QCOMPARE(QApplication::focusWidget(), form->BitBtn2);
    }

    // Bytes 94 and 95 go out, byte 96 never does; the tail stays zero.
    void theFrameCarriesImageBytesUpTo95Only() {
        for (std::size_t i = 0; i < ConfigImage.size(); ++i)
            ConfigImage[i] = static_cast<std::uint8_t>(0xFF - i);
        const TConfigImage before = ConfigImage;

        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);

        const QByteArray frame = com1->read(98);
        QCOMPARE(frame, frameOf(before));
        QCOMPARE(frame.sliced(94), hex("A1 A0 00 00"));
        QVERIFY(ConfigImage == before);
    }

    void twoSendsGiveTwoWholeFrames() {
        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);

        const QByteArray line = com1->read(196);
        QCOMPARE(line.size(), 196);
        QCOMPARE(line.first(98), frameOf(ConfigImage));
        QCOMPARE(line.sliced(98), frameOf(ConfigImage));
        QCOMPARE(com1->readAll(), QByteArray());
    }

    void choosingTheOtherPortClosesTheOpenOneAndSendUsesIt() {
        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
        QCOMPARE(com1->read(98).size(), 98);

        QTest::mouseClick(form->RadioButton2, Qt::LeftButton);
        QVERIFY(form->RadioButton2->isChecked());
        QVERIFY(!form->Com232Port->PortOpen());
        QCOMPARE(form->Com232Port->CommPort(), 2);

        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
        QCOMPARE(com2->read(98), frameOf(ConfigImage));
        QCOMPARE(com1->readAll(), QByteArray());

        QTest::mouseClick(form->RadioButton1, Qt::LeftButton);
        QVERIFY(!form->Com232Port->PortOpen());
        QCOMPARE(form->Com232Port->CommPort(), 1);
        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
        QCOMPARE(com1->read(98), frameOf(ConfigImage));
        QCOMPARE(com2->readAll(), QByteArray());
    }

    // Had the handler run, it would have closed the port.
    void clickingTheCheckedPortDoesNothing() {
        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
        QCOMPARE(com1->read(98).size(), 98);

        QTest::mouseClick(form->RadioButton1, Qt::LeftButton);
        QVERIFY(form->RadioButton1->isChecked());
        QVERIFY(form->Com232Port->PortOpen());
        QCOMPARE(form->Com232Port->CommPort(), 1);
        QCOMPARE(com1->readAll(), QByteArray());
    }

    void aPortThatCannotOpenShowsTheErrorAndLeavesTheGroupUsable() {
        com1Device = folder->dir.filePath(QStringLiteral("ttyS0"));
        EnabledWatch watch(form->Box232);
        BoxCatcher boxes;

        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);

        QVERIFY(boxes.waitFor(1));
        const SeenBox& box = boxes.seen.first();
        QCOMPARE(box.title, ProgramTitle);
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.text, QStringLiteral("COM1 (%1): No such file or directory. No serial port or "
                                          "cable is visible on this machine: check that the "
                                          "radio's cable is plugged in.")
                               .arg(com1Device));
        QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
        QCOMPARE(watch.changes, (QList<bool>{false, true}));
        QVERIFY(!form->Com232Port->PortOpen());
        QCOMPARE(shownNote(), nullptr); // the error box says it all

        // COM2 and Send still answer the mouse.
        QTest::mouseClick(form->RadioButton2, Qt::LeftButton);
        QVERIFY(form->RadioButton2->isChecked());
        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
        QCOMPARE(com2->read(98), frameOf(ConfigImage));
        QCOMPARE(boxes.seen.size(), 1);
        // And COM1 too, once its device is there.
        com1Device.clear();
        QTest::mouseClick(form->RadioButton1, Qt::LeftButton);
        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
        QCOMPARE(com1->read(98), frameOf(ConfigImage));
    }

    void aFailedPortChoiceKeepsTheNewButtonAndTheOldPort() {
        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
        QCOMPARE(com1->read(98).size(), 98);
        // The line goes dead under the open port with a frame handed over,
        // which can no longer leave: the port fails to close.
        com1->hangUp();
        try {
            form->Com232Port->setOutput(TxBuffer);
        } catch (const std::runtime_error&) {
        }
        BoxCatcher boxes;

        QTest::mouseClick(form->RadioButton2, Qt::LeftButton);

        QVERIFY(boxes.waitFor(1));
        QVERIFY2(boxes.seen.first().text.startsWith(QStringLiteral("COM1 (")),
                 qPrintable(boxes.seen.first().text));
        QVERIFY(form->RadioButton2->isChecked());
        QCOMPARE(form->Com232Port->CommPort(), 1);
        QVERIFY(form->Box232->isEnabled());

        // Choosing again, COM1 then COM2, gets to the other port.
        QTest::mouseClick(form->RadioButton1, Qt::LeftButton);
        QTest::mouseClick(form->RadioButton2, Qt::LeftButton);
        QCOMPARE(form->Com232Port->CommPort(), 2);
        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
        QCOMPARE(com2->read(98), frameOf(ConfigImage));
        QCOMPARE(boxes.seen.size(), 1);
    }

    // A value typed and accepted on Tab is in the very next frame: entry 2
    // of the image, frame bytes 20-22.
    void aTypedFrequencyGoesOutWithTheNextSend() {
        typeInto(form->Freq[2], QStringLiteral("156800"));
        QTest::keyClick(form->Freq[2], Qt::Key_Tab);
        QTest::mouseClick(form->RadioButton2, Qt::LeftButton);
        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
        const QByteArray frame = com2->read(98);
        QCOMPARE(frame.size(), 98);
        QCOMPARE(frame.sliced(20, 4), hex("15 68 00 00"));
        QCOMPARE(com1->readAll(), QByteArray());
    }

    // A field whose text is refused keeps the focus: the click on Send only
    // brings the message, and nothing reaches the line.
    void aRejectedFieldBlocksSend() {
        typeInto(form->Freq[0], QStringLiteral("12"));
        BoxCatcher boxes;
        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
        QVERIFY(boxes.waitFor(1));
        QCOMPARE(boxes.seen.first().text, QStringLiteral("Please input 6 Digit or \"------\"!"));
        QCOMPARE(boxes.seen.first().title, ProgramTitle);
        QVERIFY(!form->Com232Port->PortOpen());
        QCOMPARE(com1->readAll(), QByteArray());
        QCOMPARE(QApplication::focusWidget(), form->Freq[0]);
    }

    // After a Send, a note beside the button says where the bytes went; it
    // takes neither the focus nor the keyboard, and goes by itself.
    void aSendLeavesAPassingNoteBesideSend() {
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused != form->BitBtn2);

        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);

        QCOMPARE(com1->read(98), frameOf(ConfigImage));
        QWidget* note = shownNote();
        QVERIFY(note != nullptr);
        QCOMPARE(noteText(),
                 QStringLiteral("98 bytes handed to COM1 (%1)").arg(com1->devicePath()));
        const QRect send(form->BitBtn2->mapToGlobal(QPoint(0, 0)), form->BitBtn2->size());
        QVERIFY2(note->geometry().top() >= send.bottom() &&
                     note->geometry().top() < send.bottom() + 40 &&
                     note->geometry().left() < send.right(),
                 "the note is not beside Send");
        QVERIFY(!note->hasFocus());
        QCOMPARE(QApplication::activeWindow(), form.get());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QCOMPARE(QApplication::focusWidget(), form->BitBtn2); // where the click put it
        QCOMPARE(form->BitBtn2->geometry(), QRect(6, 96, 75, 41));

        // Goes by itself after a few seconds.
        QVERIFY(QTest::qWaitFor([] { return shownNote() == nullptr; }, 10000));
        QCOMPARE(QApplication::focusWidget(), form->BitBtn2);
    }

    // A screen reader says the note once, as it appears, with the focus
    // left on Send; a second Send says it again. Send's description, which
    // a reader may say again as it changes, stays as it was.
    void theNoteIsSaidOnce() {
        SaidNotifications said;
        form->BitBtn2->setFocus();
        const QString description = descriptionOf(form->BitBtn2);
        QTest::keyClick(form->BitBtn2, Qt::Key_Space);
        QCOMPARE(com1->read(98), frameOf(ConfigImage));
        const QString note = QStringLiteral("98 bytes handed to COM1 (%1)").arg(com1->devicePath());
        QCOMPARE(said.take(), QStringList{note});
        QCOMPARE(QApplication::focusWidget(), form->BitBtn2);
        QCOMPARE(descriptionOf(form->BitBtn2), description);
        QTest::keyClick(form->BitBtn2, Qt::Key_Space);
        QCOMPARE(com1->read(98), frameOf(ConfigImage));
        QCOMPARE(said.take(), QStringList{note});
    }

    // Sent by the keyboard and on COM2, the note names COM2's device.
    void theNoteNamesThePortUsed() {
        QTest::mouseClick(form->RadioButton2, Qt::LeftButton);
        form->BitBtn2->setFocus();
        QTest::keyClick(form->BitBtn2, Qt::Key_Space);
        QCOMPARE(com2->read(98), frameOf(ConfigImage));
        QCOMPARE(noteText(),
                 QStringLiteral("98 bytes handed to COM2 (%1)").arg(com2->devicePath()));
        QCOMPARE(QApplication::focusWidget(), form->BitBtn2);
    }

    // The note stays its four seconds wherever the pointer goes.
    void theNoteStaysWhileThePointerMovesAway() {
        QElapsedTimer sent;
        sent.start();
        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
        QCOMPARE(com1->read(98), frameOf(ConfigImage));
        const QString text = QStringLiteral("98 bytes handed to COM1 (%1)").arg(com1->devicePath());
        QCOMPARE(noteText(), text);

        // Toward COM2, then across the window to its far corner.
        QTest::mouseMove(form.get(), form->RadioButton2->mapTo(form.get(), QPoint(10, 8)));
        QTest::qWait(100);
        QTest::mouseMove(form.get(), QPoint(10, form->height() - 10));
        QTest::qWait(1500); // a tooltip would have gone 0.3 s after the pointer left
        QCOMPARE(noteText(), text);
        QCOMPARE(QApplication::focusWidget(), form->BitBtn2);
        QCOMPARE(QApplication::activeWindow(), form.get());

        QVERIFY(QTest::qWaitFor([] { return shownNote() == nullptr; }, 10000));
        QVERIFY2(sent.elapsed() >= 4000, qPrintable(QString::number(sent.elapsed())));
        QCOMPARE(QApplication::focusWidget(), form->BitBtn2);
    }

    // A key ends the note at once (a modifier alone does not); a new Send
    // starts its four seconds again.
    void aKeyEndsTheNoteAndANewSendRestartsIt() {
        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
        QVERIFY(shownNote() != nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Shift);
        QVERIFY(shownNote() != nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([] { return shownNote() == nullptr; }, 1000));
        QCOMPARE(QApplication::focusWidget(), form->BitBtn2);

        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
        QTest::qWait(2500);
        QVERIFY(shownNote() != nullptr);
        QElapsedTimer again;
        again.start();
        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([] { return shownNote() == nullptr; }, 10000));
        QVERIFY2(again.elapsed() >= 3900, qPrintable(QString::number(again.elapsed())));
        QCOMPARE(com1->read(3 * 98).size(), 3 * 98);

        // Nor does it outlive its window.
        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
        QVERIFY(shownNote() != nullptr);
        form->hide();
        QCOMPARE(shownNote(), nullptr);
    }

    // A Send that fails shows its error box and nothing else: the note of
    // the Send before it goes.
    void aFailedSendTakesTheEarlierNoteDown() {
        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
        QVERIFY(shownNote() != nullptr);
        com1Device = folder->dir.filePath(QStringLiteral("ttyS0"));
        BoxCatcher boxes;
        // Looked at as the box shows.
        std::optional<bool> noteWithTheBox;
        ShowWatch watch([&](QObject* shown) {
            if (qobject_cast<QMessageBox*>(shown))
                noteWithTheBox = shownNote() != nullptr;
        });

        form->BitBtn2->animateClick(); // as a screen reader presses it: no key, no mouse

        QVERIFY(boxes.waitFor(1));
        QVERIFY(noteWithTheBox.has_value());
        QVERIFY(!*noteWithTheBox);
        QCOMPARE(shownNote(), nullptr);
    }

    // Resting the mouse on COM1 or COM2 shows the device it opens, with
    // what the machine knows of it; the devices come from the command line.
    void thePortButtonsNameTheirDevices() {
        const WindowCommandLine options = readWindowCommandLine(
            {QStringLiteral("Veskal"), QStringLiteral("--com2"), com2->devicePath()});
        QVERIFY(!options.exitStatus);
        form->Com232Port->setDeviceForPort(options.deviceForPort());
        machinePorts = {{com2->devicePath(),
                         QStringLiteral("FT232R USB UART"),
                         QStringLiteral("FTDI"),
                         QStringLiteral("0403:6001"),
                         {}}};
        const auto tipOver = [](QWidget* button) {
            QTest::mouseMove(button->window(),
                             button->mapTo(button->window(), button->rect().center()));
            if (!QTest::qWaitFor([] { return QToolTip::isVisible(); }, 5000))
                return QString();
            const QString text = QToolTip::text();
            QToolTip::hideText();
            const bool gone = QTest::qWaitFor([] { return !QToolTip::isVisible(); });
            return gone ? text : QStringLiteral("(the tooltip stayed up)");
        };
        // A screen reader reads the same as a button's description when the
        // button takes the focus.
        const auto describedOnFocus = [this](QWidget* button) {
            form->BitBtn3->setFocus(Qt::TabFocusReason);
            button->setFocus(Qt::TabFocusReason);
            return descriptionOf(button);
        };
        const QString com2Summary = QStringLiteral("%1: FT232R USB UART").arg(com2->devicePath());
        QCOMPARE(describedOnFocus(form->RadioButton1), SerialPortControl::defaultDeviceForPort(1));
        QCOMPARE(describedOnFocus(form->RadioButton2), com2Summary);
        QCOMPARE(tipOver(form->RadioButton1), SerialPortControl::defaultDeviceForPort(1));
        QCOMPARE(tipOver(form->RadioButton2), com2Summary);
        // A cable plugged in later is named the next time.
        machinePorts = {{SerialPortControl::defaultDeviceForPort(1),
                         QStringLiteral("16550A UART"),
                         {},
                         {},
                         {}}};
        const QString com1Summary =
            SerialPortControl::defaultDeviceForPort(1) + QStringLiteral(": 16550A UART");
        QCOMPARE(describedOnFocus(form->RadioButton1), com1Summary);
        QCOMPARE(tipOver(form->RadioButton1), com1Summary);
        QCOMPARE(form->RadioButton1->text(), QStringLiteral("COM1"));
        QCOMPARE(form->RadioButton2->geometry(), QRect(8, 48, 65, 17));

        // And Send follows the command line to COM2's device.
        QTest::mouseClick(form->RadioButton2, Qt::LeftButton);
        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
        QCOMPARE(com2->read(98), frameOf(ConfigImage));
    }

    // --com1 auto: COM1's tooltip says it opens the USB cable present at
    // Send, each Send finds that cable anew (the note names it), and with
    // none plugged in the error box lists the ports with the option for
    // each, while the window goes on.
    void com1OnAutoSendsToTheCablePresentAtSend() {
        const WindowCommandLine options = readWindowCommandLine(
            {QStringLiteral("Veskal"), QStringLiteral("--com1"), QStringLiteral("auto")});
        QVERIFY(!options.exitStatus);
        form->Com232Port->setDeviceForPort(options.deviceForPort());
        const SerialPortDescription bare{QStringLiteral("/dev/ttyS0"), {}, {}, {}, {}};
        machinePorts = {bare,
                        {com1->devicePath(),
                         QStringLiteral("FT232R USB UART"),
                         {},
                         QStringLiteral("0403:6001"),
                         {}}};
        form->BitBtn3->setFocus(Qt::TabFocusReason);
        form->RadioButton1->setFocus(Qt::TabFocusReason);
        QCOMPARE(descriptionOf(form->RadioButton1),
                 QStringLiteral("Opens the USB cable present at Send"));

        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
        QCOMPARE(com1->read(98), frameOf(ConfigImage));
        QCOMPARE(noteText(),
                 QStringLiteral("98 bytes handed to COM1 (%1)").arg(com1->devicePath()));

        machinePorts = {{com2->devicePath(), {}, {}, QStringLiteral("10c4:ea60"), {}}, bare};
        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
        QCOMPARE(com2->read(98), frameOf(ConfigImage));
        QCOMPARE(com1->readAll(), QByteArray());

        machinePorts = {bare};
        BoxCatcher boxes;
        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
        QVERIFY(boxes.waitFor(1));
        QCOMPARE(boxes.seen.first().text,
                 QStringLiteral("COM1 (auto): No USB serial cable is plugged in. Plug in the "
                                "radio's cable and send again, or name a port: --com1 "
                                "/dev/ttyS0."));
        QVERIFY(!form->Com232Port->PortOpen());
        QVERIFY(form->Box232->isEnabled());
        QCOMPARE(com1->readAll(), QByteArray());
        QCOMPARE(com2->readAll(), QByteArray());
    }

    void closingTheWindowClosesThePort() {
        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
        QVERIFY(form->Com232Port->PortOpen());
        QVERIFY(form->close());
        QVERIFY(!form->Com232Port->PortOpen());
        QCOMPARE(com1->read(98), frameOf(ConfigImage));
        QVERIFY(QFile::exists(folder->datPath()));
    }

private:
    std::unique_ptr<ExeFolder> folder;
    std::unique_ptr<PtyPeer> com1;
    std::unique_ptr<PtyPeer> com2;
    QString com1Device;          // when set, COM1 leads here instead of its pseudo-terminal
    SerialPortList machinePorts; // the serial ports the window learns of
    std::unique_ptr<TForm1> form;
};

VESKAL_TEST_MAIN(TestSend)
#include "test_send.moc"
