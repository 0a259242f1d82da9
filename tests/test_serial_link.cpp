// SPDX-License-Identifier: GPL-3.0-or-later
// The serial port layer against a real pseudo-terminal.

#include "com_ports.h"
#include "pty_peer.h"
#include "sentences.h"
#include "serial_link.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <grp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <memory>

Q_DECLARE_METATYPE(SerialPortList)

namespace {
std::vector<std::uint8_t> frameOf(std::uint8_t first) {
    std::vector<std::uint8_t> frame(TxBufferSize);
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<std::uint8_t>(first + i);
    return frame;
}

QByteArray bytesOf(const std::vector<std::uint8_t>& frame) {
    return QByteArray(reinterpret_cast<const char*>(frame.data()),
                      static_cast<qsizetype>(frame.size()));
}

QString failureOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const std::runtime_error& failure) {
        return QString::fromStdString(failure.what());
    }
    return {};
}

// Send as the window does it: the port closed if open, opened again, the
// frame handed over. Returns the failure, empty when there was none.
QString sendOn(SerialPortControl& port, std::uint8_t first) {
    return failureOf([&] {
        if (port.PortOpen())
            port.setPortOpen(false);
        port.setPortOpen(true);
        port.setOutput(frameOf(first));
    });
}

// The port error a step throws; a default one when it throws none.
PortError portErrorOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const PortError& failure) {
        return failure;
    }
    return PortError({}, {});
}
} // namespace

class TestSerialLink : public QObject {
    Q_OBJECT
private slots:
    void portNumbersMapToThePlatformsDevices() {
        QCOMPARE(SerialPortControl::defaultDeviceForPort(1), QStringLiteral("/dev/ttyS0"));
        QCOMPARE(SerialPortControl::defaultDeviceForPort(2), QStringLiteral("/dev/ttyS1"));
        SerialPortControl port;
        QCOMPARE(port.CommPort(), 1);
        QVERIFY(!port.PortOpen());
    }

    // Handing over a frame and closing at once, without the event loop ever
    // turning, must still put every byte on the line, each cycle.
    void framesHandedOverSurviveAnImmediateClose() {
        PtyPeer radio;
        SerialPortControl port([&](int) { return radio.devicePath(); });
        for (std::uint8_t first : {std::uint8_t{0x10}, std::uint8_t{0x80}}) {
            port.setPortOpen(true);
            QVERIFY(port.PortOpen());
            port.setOutput(frameOf(first));
            port.setPortOpen(false);
            QVERIFY(!port.PortOpen());
            QCOMPARE(radio.read(98), bytesOf(frameOf(first)));
        }
        QCOMPARE(radio.readAll(), QByteArray());
    }

    // Closing at destruction (program end) loses nothing either.
    void framesSurviveTheControlsDestruction() {
        PtyPeer radio;
        {
            SerialPortControl port([&](int) { return radio.devicePath(); });
            port.setPortOpen(true);
            port.setOutput(frameOf(1));
        }
        QCOMPARE(radio.read(98), bytesOf(frameOf(1)));
    }

    void opensWithTheRadiosLineSettings() {
        PtyPeer radio;
        SerialPortControl port([&](int) { return radio.devicePath(); });
        port.setPortOpen(true);
        const termios line = radio.lineSettings();
        QCOMPARE(cfgetospeed(&line), speed_t(B4800));
        QCOMPARE(line.c_cflag & CSIZE, tcflag_t(CS8));
        QCOMPARE(line.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
        QCOMPARE(line.c_iflag & (IXON | IXOFF), tcflag_t(0));
        QCOMPARE(line.c_oflag & OPOST, tcflag_t(0)); // bytes go out unaltered
    }

    // A failed open keeps the port, the device and the system's reason, and
    // adds what the machine has instead: a cable before a built-in port.
    void aMissingDeviceNamesThePortTheReasonAndThePortsThereAre_data() {
        QTest::addColumn<int>("port");
        QTest::addColumn<SerialPortList>("ports"); // "MISSING" stands for the missing device
        QTest::addColumn<QString>("advice");
        // When given, the device the button opens is a link, named as the
        // system's by-id names are, to this folder (which no port opens).
        QTest::addColumn<QString>("linkedTo");
        const SerialPortDescription cable{QStringLiteral("/dev/ttyUSB0"),
                                          QStringLiteral("FT232R USB UART"), QStringLiteral("FTDI"),
                                          QStringLiteral("0403:6001"), QStringLiteral("A50285BI")};
        const auto builtIn = [](const char* device) {
            return SerialPortDescription{QString::fromLatin1(device), {}, {}, {}, {}};
        };
        QTest::newRow("no port at all")
            << 2 << SerialPortList{}
            << "No serial port or cable is visible on this machine: check that the radio's "
               "cable is plugged in"
            << QString();
        QTest::newRow("only the device that failed")
            << 1 << SerialPortList{builtIn("MISSING")}
            << "MISSING is the only serial port visible on this machine: check that the "
               "radio's cable is plugged in"
            << QString();
        QTest::newRow("a cable after a built-in port")
            << 1 << SerialPortList{builtIn("/dev/ttyS0"), cable}
            << "Serial ports on this machine: /dev/ttyS0, /dev/ttyUSB0 (FT232R USB UART). "
               "Start Veskal with --com1 /dev/ttyUSB0 to send there"
            << QString();
        QTest::newRow("built-in ports only, on COM2")
            << 2 << SerialPortList{builtIn("MISSING"), builtIn("/dev/ttyS1")}
            << "Serial ports on this machine: MISSING, /dev/ttyS1. Start Veskal with --com2 "
               "/dev/ttyS1 to send there"
            << QString();
        // The list names the device behind the link: it is not another port.
        QTest::newRow("the only port, listed under its own name")
            << 1 << SerialPortList{builtIn("TARGET")}
            << "TARGET is the only serial port visible on this machine: check that the "
               "radio's cable is plugged in"
            << "ttyUSB0";
        QTest::newRow("the cable behind the link and a built-in port")
            << 1
            << SerialPortList{{"TARGET", "FT232R USB UART", {}, "0403:6001", {}},
                              builtIn("/dev/ttyS0")}
            << "Serial ports on this machine: TARGET (FT232R USB UART), /dev/ttyS0. Start "
               "Veskal with --com1 /dev/ttyS0 to send there"
            << "ttyUSB0";
    }
    void aMissingDeviceNamesThePortTheReasonAndThePortsThereAre() {
        QFETCH(int, port);
        QFETCH(SerialPortList, ports);
        QFETCH(QString, advice);
        QFETCH(QString, linkedTo);
        QTemporaryDir dir;
        QString missing = dir.filePath(QStringLiteral("ttyS9"));
        QString reason = QStringLiteral("No such file or directory");
        if (!linkedTo.isEmpty()) {
            const QString target = dir.filePath(linkedTo);
            QVERIFY(QDir().mkpath(target));
            missing = dir.filePath(QStringLiteral("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"));
            QVERIFY(QFile::link(target, missing));
            reason = QStringLiteral("Is a directory");
            for (SerialPortDescription& p : ports)
                p.device.replace(QStringLiteral("TARGET"), target);
            advice.replace(QStringLiteral("TARGET"), target);
        }
        for (SerialPortDescription& p : ports)
            p.device.replace(QStringLiteral("MISSING"), missing);
        advice.replace(QStringLiteral("MISSING"), missing);

        SerialPortControl control([&](int) { return missing; });
        control.setPortWords(comButtonWords());
        control.setPortLister([&] { return ports; });
        control.setCommPort(port);
        const QString failure = failureOf([&] { control.setPortOpen(true); });
        QCOMPARE(failure, QStringLiteral("COM%1 (%2): %3. %4")
                              .arg(QString::number(port), missing, reason, advice));
        QVERIFY(!control.PortOpen());
        QCOMPARE(control.CommPort(), port);
    }

    // The link itself speaks of devices: without a face's words a failed
    // open names the device and lists the ports, suggesting no way there;
    // a face's own words name the port and say how to reach the other one.
    // The parts stay apart for a face that words the whole failure itself.
    void aFailedOpenSpeaksInTheFacesWords() {
        QTemporaryDir dir;
        const QString missing = dir.filePath(QStringLiteral("ttyS9"));
        const SerialPortList ports{{QStringLiteral("/dev/ttyUSB0"), {}, {}, {}, {}}};
        SerialPortControl control([&](int) { return missing; });
        control.setPortLister([&] { return ports; });
        const QString reason = QStringLiteral("No such file or directory");

        const PortError plain = portErrorOf([&] { control.setPortOpen(true); });
        QCOMPARE(QString::fromUtf8(plain.what()),
                 QStringLiteral("%1: %2. Serial ports on this machine: /dev/ttyUSB0")
                     .arg(missing, reason));
        QCOMPARE(plain.port, missing);
        QCOMPARE(plain.reason, reason);
        QVERIFY(!plain.busy);
        QCOMPARE(control.describePort(), missing);

        control.setPortWords(
            {[](int port, const QString& device) {
                 return QStringLiteral("port %1 at %2").arg(port).arg(device);
             },
             [](int port, const QString& device) {
                 return QStringLiteral("Try %1 instead of port %2").arg(device).arg(port);
             },
             {}});
        const PortError worded = portErrorOf([&] { control.setPortOpen(true); });
        QCOMPARE(QString::fromUtf8(worded.what()),
                 QStringLiteral("port 1 at %1: %2. Serial ports on this machine: /dev/ttyUSB0. "
                                "Try /dev/ttyUSB0 instead of port 1")
                     .arg(missing, reason));
        QCOMPARE(worded.otherPorts,
                 QStringLiteral("Serial ports on this machine: /dev/ttyUSB0. Try /dev/ttyUSB0 "
                                "instead of port 1"));
    }

    // A port the system lists is offered only while its device is there.
    void onlyPortsWhoseDeviceIsThereAreOffered() {
        QTemporaryDir dir;
        const QString there = dir.filePath(QStringLiteral("ttyUSB0"));
        QFile device(there);
        QVERIFY(device.open(QIODevice::WriteOnly));
        const QString gone = dir.filePath(QStringLiteral("ttyUSB1"));
        const SerialPortList listed{{gone, {}, {}, {}, {}}, {there, {}, {}, {}, {}}};
        const SerialPortList present = presentPorts(listed);
        QCOMPARE(present.size(), std::size_t{1});
        QCOMPARE(present.front().device, there);
    }

    // Failure texts join their sentences once: stops and blanks at a part's
    // end are not doubled, empty parts leave no trace.
    void sentencesAreJoinedOnce_data() {
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QStringList{"a", "b"} << "a. b";
        QTest::newRow("own stops and blanks")
            << QStringList{"Device busy. ", "Held.", "c"} << "Device busy. Held. c";
        QTest::newRow("empty parts") << QStringList{"", "a", "", "b", ""} << "a. b";
        QTest::newRow("nothing") << QStringList{} << "";
    }
    void sentencesAreJoinedOnce() {
        QFETCH(QStringList, parts);
        QFETCH(QString, text);
        QCOMPARE(joinSentences(parts), text);
    }

    // What --list-ports prints: each port on a line with what is known of it.
    void thePortListNamesWhatTheSystemKnows_data() {
        QTest::addColumn<SerialPortList>("ports");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << SerialPortList{} << "No serial ports found on this machine.\n";
        QTest::newRow("a cable and a bare port")
            << SerialPortList{{QStringLiteral("/dev/ttyUSB0"), QStringLiteral("FT232R USB UART"),
                               QStringLiteral("FTDI"), QStringLiteral("0403:6001"),
                               QStringLiteral("A50285BI")},
                              {QStringLiteral("/dev/ttyS0"), {}, {}, {}, {}},
                              {QStringLiteral("/dev/ttyACM0"),
                               {},
                               QStringLiteral("Maker"),
                               {},
                               QStringLiteral("7")}}
            << "/dev/ttyUSB0: FT232R USB UART, FTDI, USB 0403:6001, serial number A50285BI\n"
               "/dev/ttyS0\n"
               "/dev/ttyACM0: Maker, serial number 7\n";
    }
    void thePortListNamesWhatTheSystemKnows() {
        QFETCH(SerialPortList, ports);
        QFETCH(QString, text);
        QCOMPARE(portListText(ports), text);
    }

    // What "auto" makes of the machine's ports: the one port with a USB id,
    // whatever else is there; with none or several, why not and every port
    // with the face's option for it.
    void autoTakesTheOneUsbCable_data() {
        QTest::addColumn<SerialPortList>("ports");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("listed");
        const SerialPortDescription ftdi{"/dev/ttyUSB0", "FT232R USB UART", "FTDI", "0403:6001",
                                         "A50285BI"};
        const SerialPortDescription ftdi2{"/dev/ttyUSB1", "FT232R USB UART", "FTDI", "0403:6001",
                                          "B7"};
        const SerialPortDescription acm{"/dev/ttyACM0", {}, {}, "2341:0043", {}};
        const SerialPortDescription bare{"/dev/ttyS0", {}, {}, {}, {}};
        const SerialPortDescription named{"COM1", "Communications Port", {}, {}, {}};
        const QString none = QStringLiteral("No USB serial cable is plugged in");
        QTest::newRow("one cable among built-in ports")
            << SerialPortList{bare, ftdi, named} << "/dev/ttyUSB0" << QString() << QString();
        QTest::newRow("a cable without a description")
            << SerialPortList{acm} << "/dev/ttyACM0" << QString() << QString();
        QTest::newRow("no port at all")
            << SerialPortList{} << QString() << none
            << "No serial port is visible on this machine: check that the radio's cable is "
               "plugged in";
        QTest::newRow("built-in ports only")
            << SerialPortList{bare, named} << QString() << none
            << "Plug in the radio's cable and send again, or name a port: --port /dev/ttyS0; "
               "--port COM1 (Communications Port)";
        QTest::newRow("two cables of one make")
            << SerialPortList{ftdi, bare, ftdi2} << QString()
            << "2 USB serial cables are plugged in, and auto sends only when there is one"
            << "Unplug all but the radio's, or name its port: --port /dev/ttyUSB0 (FT232R USB "
               "UART, FTDI, USB 0403:6001, serial number A50285BI); --port /dev/ttyS0; --port "
               "/dev/ttyUSB1 (FT232R USB UART, FTDI, USB 0403:6001, serial number B7)";
    }
    void autoTakesTheOneUsbCable() {
        QFETCH(SerialPortList, ports);
        QFETCH(QString, device);
        QFETCH(QString, reason);
        QFETCH(QString, listed);
        const UsbCableChoice choice = chooseUsbCable(
            ports, [](const QString& port) { return QStringLiteral("--port ") + port; });
        QCOMPARE(choice.device, device);
        QCOMPARE(choice.reason, reason);
        QCOMPARE(choice.ports, listed);
        for (const char* word : {"auto", "AUTO", "Auto"})
            QVERIFY(isAutoDevice(QString::fromLatin1(word)));
        QVERIFY(!isAutoDevice(QStringLiteral("/dev/auto")));
    }

    // A port mapped to "auto" finds the cable anew at each open: the one
    // plugged in then gets the frame, and with none or two the open fails in
    // the face's words without opening anything. Its tooltip says so.
    void autoOpensTheCablePresentAtEachOpen() {
        PtyPeer first, second;
        const SerialPortDescription bare{"/dev/ttyS0", {}, {}, {}, {}};
        const SerialPortDescription cable1{
            first.devicePath(), "FT232R USB UART", {}, "0403:6001", {}};
        const SerialPortDescription cable2{second.devicePath(), {}, {}, "10c4:ea60", {}};
        SerialPortList ports{bare, cable1};
        SerialPortControl control(comPortDevices(QStringLiteral("auto"), QString()));
        control.setPortWords(comButtonWords());
        control.setPortLister([&] { return ports; });
        QCOMPARE(control.deviceSummaryForPort(1),
                 QStringLiteral("Opens the USB cable present at Send"));
        QCOMPARE(control.deviceSummaryForPort(2), QStringLiteral("/dev/ttyS1"));
        const auto send = [&](std::uint8_t first) { return sendOn(control, first); };

        QCOMPARE(send(1), QString());
        QCOMPARE(first.read(98), bytesOf(frameOf(1)));
        QCOMPARE(control.describePort(), QStringLiteral("COM1 (%1)").arg(first.devicePath()));

        ports = {cable2, bare};
        QCOMPARE(send(2), QString());
        QCOMPARE(second.read(98), bytesOf(frameOf(2)));
        QCOMPARE(first.readAll(), QByteArray());

        ports = {bare};
        QCOMPARE(send(3), QStringLiteral("COM1 (auto): No USB serial cable is plugged in. Plug in "
                                         "the radio's cable and send again, or name a port: "
                                         "--com1 /dev/ttyS0"));
        QVERIFY(!control.PortOpen());
        ports = {cable1, cable2};
        const PortError several = portErrorOf([&] { control.setPortOpen(true); });
        QCOMPARE(several.port, QStringLiteral("COM1 (auto)"));
        QCOMPARE(several.reason, QStringLiteral("2 USB serial cables are plugged in, and auto "
                                                "sends only when there is one"));
        QCOMPARE(several.otherPorts,
                 QStringLiteral("Unplug all but the radio's, or name its port: --com1 %1 (FT232R "
                                "USB UART, USB 0403:6001); --com1 %2 (USB 10c4:ea60)")
                     .arg(first.devicePath(), second.devicePath()));
        QVERIFY(!control.PortOpen());
        QCOMPARE(first.readAll(), QByteArray());
        QCOMPARE(second.readAll(), QByteArray());
    }

    // A refused open says what stands in the way: a user who may not use
    // the device learns which group grants access and how to join it; a
    // device that another program holds exclusively is said to be held.
    // The device is there: other ports are named only when the system lists
    // some, and no cable is to be checked.
    void aRefusedDeviceSaysWhatStandsInTheWay_data() {
        QTest::addColumn<bool>("heldByAnother");
        QTest::addColumn<SerialPortList>("ports"); // DEVICE stands for the refused device
        QTest::addColumn<QString>("reason");       // GROUP for the device's group
        const QString joinGroup = QStringLiteral(
            "Permission denied. The group \"GROUP\" may use DEVICE: add your user to it (sudo "
            "usermod -aG GROUP $USER) and log in again");
        const SerialPortDescription cable{QStringLiteral("/dev/ttyUSB7"), {}, {}, {}, {}};
        QTest::newRow("no permission, no port listed") << false << SerialPortList{} << joinGroup;
        QTest::newRow("no permission, the device alone listed")
            << false << SerialPortList{{QStringLiteral("DEVICE"), {}, {}, {}, {}}} << joinGroup;
        QTest::newRow("no permission, another port listed")
            << false << SerialPortList{cable}
            << joinGroup + ". Serial ports on this machine: /dev/ttyUSB7. Start Veskal with "
                           "--com1 /dev/ttyUSB7 to send there";
        QTest::newRow("held exclusively by another program, no port listed")
            << true << SerialPortList{}
            << "Device or resource busy. Another program may be holding it open";
    }
    void aRefusedDeviceSaysWhatStandsInTheWay() {
        QFETCH(bool, heldByAnother);
        QFETCH(SerialPortList, ports);
        QFETCH(QString, reason);
        PtyPeer radio;
        const QByteArray device = QFile::encodeName(radio.devicePath());
        struct stat info = {};
        QVERIFY(::stat(device.constData(), &info) == 0);
        gid_t groupId = info.st_gid;
        const bool root = ::geteuid() == 0;
        int holder = -1;
        if (heldByAnother) {
            // The device is the user's own, and another holder asks for it alone.
            if (root)
                QVERIFY(::chown(device.constData(), 65534, 65534) == 0);
            holder = ::open(device.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            QVERIFY(holder >= 0);
            QVERIFY(::ioctl(holder, TIOCEXCL) == 0);
        } else if (root) {
            if (const group* dialout = ::getgrnam("dialout"))
                groupId = dialout->gr_gid;
            QVERIFY(::chown(device.constData(), 0, groupId) == 0);
            QVERIFY(::chmod(device.constData(), 0660) == 0);
        } else {
            QVERIFY(::chmod(device.constData(), 0) == 0);
        }
        reason.replace(QStringLiteral("GROUP"),
                       QString::fromLocal8Bit(::getgrgid(groupId)->gr_name));
        reason.replace(QStringLiteral("DEVICE"), radio.devicePath());
        for (SerialPortDescription& p : ports)
            p.device.replace(QStringLiteral("DEVICE"), radio.devicePath());

        // The refusal needs an unprivileged user: root opens every device,
        // exclusive or not.
        int pipeEnds[2];
        QVERIFY(::pipe(pipeEnds) == 0);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            ::close(pipeEnds[0]);
            if (root &&
                (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(2);
            SerialPortControl port([&](int) { return radio.devicePath(); });
            port.setPortWords(comButtonWords());
            port.setPortLister([&] { return ports; });
            const PortError failure = portErrorOf([&] { port.setPortOpen(true); });
            // The first character carries whether the device was found held.
            const QByteArray text =
                (failure.busy ? QByteArray("B") : QByteArray("-")) + QByteArray(failure.what());
            const bool written = ::write(pipeEnds[1], text.constData(),
                                         static_cast<size_t>(text.size())) == text.size();
            ::_exit(written ? 0 : 3);
        }
        ::close(pipeEnds[1]);
        QByteArray text;
        char chunk[512];
        for (ssize_t n; (n = ::read(pipeEnds[0], chunk, sizeof chunk)) > 0;)
            text.append(chunk, n);
        ::close(pipeEnds[0]);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        if (holder >= 0)
            ::close(holder);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);

        QVERIFY(!text.isEmpty());
        QCOMPARE(text.front() == 'B', heldByAnother);
        const QString failure = QString::fromUtf8(text.mid(1));
        QCOMPARE(failure, QStringLiteral("COM1 (%1): %2").arg(radio.devicePath(), reason));
    }

    // The cable is pulled while the port is open (the line hangs up) and
    // plugged back in, a new device behind the same name: the next Send
    // closes the vanished one without a word and reaches the new one; the
    // close at the end goes through quietly the same way.
    void aReplugedCableWorksAtTheFirstSend() {
        QTemporaryDir dir;
        const QString byId =
            dir.filePath(QStringLiteral("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"));
        auto radio = std::make_unique<PtyPeer>();
        QVERIFY(QFile::link(radio->devicePath(), byId));
        SerialPortControl port([&](int) { return byId; });
        const auto send = [&](std::uint8_t first) { return sendOn(port, first); };
        QCOMPARE(send(1), QString());
        QCOMPARE(radio->read(98), bytesOf(frameOf(1)));

        radio->hangUp();
        radio = std::make_unique<PtyPeer>();
        QVERIFY(QFile::remove(byId));
        QVERIFY(QFile::link(radio->devicePath(), byId));
        QCOMPARE(send(2), QString());
        QCOMPARE(radio->read(98), bytesOf(frameOf(2)));

        radio->hangUp();
        QCOMPARE(failureOf([&] { port.setPortOpen(false); }), QString());
        QVERIFY(!port.PortOpen());
    }

    // Bytes still in the program's own buffer when the line dies are lost:
    // that, unlike the vanished device itself, is told.
    void aLineThatGoesDeadFailsTheWriteAndTheClose() {
        PtyPeer radio;
        SerialPortControl port([&](int) { return radio.devicePath(); });
        port.setPortWords(comButtonWords());
        port.setPortOpen(true);
        radio.hangUp();
        const QString prefix = QStringLiteral("COM1 (%1): ").arg(radio.devicePath());
        const QString writeFailure = failureOf([&] { port.setOutput(frameOf(0)); });
        QVERIFY2(writeFailure.startsWith(prefix) && writeFailure.size() > prefix.size(),
                 qPrintable(writeFailure));
        const QString closeFailure = failureOf([&] { port.setPortOpen(false); });
        QVERIFY2(closeFailure.startsWith(prefix) && closeFailure.size() > prefix.size(),
                 qPrintable(closeFailure));
        QVERIFY(!port.PortOpen()); // closed all the same
    }
};

QTEST_GUILESS_MAIN(TestSerialLink)
#include "test_serial_link.moc"
