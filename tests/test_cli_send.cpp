// SPDX-License-Identifier: GPL-3.0-or-later
// veskal-cli send in-process with a person at the terminal: the question
// before each radio, and what Enter, s and q do to the round, its summary,
// its status and its record; a pseudo-terminal stands in for the radio.

#include "command.h"
#include "console.h"

#include "profile.h"
#include "profile_fields.h"
#include "pty_peer.h"

#include <QDir>
#include <QFile>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>

class TestCliSend : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> folder;

    // A port of the machine as its system lists it.
    static SerialPortDescription port(const QString& device, const QString& description = {},
                                      const QString& usbId = {}) {
        SerialPortDescription port;
        port.device = device;
        port.description = description;
        port.usbId = usbId;
        return port;
    }

    // Starts from DefaultImage and sets the MMSI, so the profiles differ in that and in the name
    // label. An empty vessel leaves the label without a name. The file is flushed and closed when
    // it goes out of scope on return.
    void writeProfileFile(const QString& name, const QString& vessel, const QString& mmsi) {
        TConfigImage image = DefaultImage;
        QVERIFY(!applyFieldValue(image, QStringLiteral("mmsi"), mmsi));
        ProfileLabel label;
        if (!vessel.isEmpty())
            label.name = vessel;
        QFile file(folder->filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(writeProfile(image, label));
    }

private slots:
    void init() {
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
        QVERIFY(QDir::setCurrent(folder->path()));
        QVERIFY(QDir().mkdir(QStringLiteral("fleet")));
        writeProfileFile(QStringLiteral("fleet/1.json"), QStringLiteral("Aurora"),
                         QStringLiteral("211234560"));
        writeProfileFile(QStringLiteral("fleet/2.json"), QStringLiteral("Boreas"),
                         QStringLiteral("211234570"));
        writeProfileFile(QStringLiteral("fleet/3.json"), QString(), QStringLiteral("211234580"));
    }
    void cleanup() {
        // Step out first, so that the folder being deleted is not the working folder.
        QDir::setCurrent(QDir::tempPath());
        folder.reset();
    }

    // The answers typed before each radio: what reaches the line, what is
    // printed and recorded, and the status.
    void askedBeforeEachRadio_data() {
        QTest::addColumn<QByteArray>("answers");
        QTest::addColumn<QList<int>>("sent"); // MMSIs' last-but-one digit, in order
        QTest::addColumn<QString>("summary"); // and what was not sent; %1 the device
        QTest::addColumn<QStringList>("outcomes");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("asked");
        QTest::newRow("Enter each time")
            << QByteArray("\n\n\n") << QList<int>{6, 7, 8} << "3 of 3 radios sent\n"
            << QStringList{"sent", "sent", "sent"} << 0 << 3;
        QTest::newRow("one skipped")
            << QByteArray("\ns\n\n") << QList<int>{6, 8}
            << "2 of 3 radios sent, 1 skipped\n"
               "Not sent:\n"
               "  fleet/2.json (MMSI 211234570): skipped\n"
               "To send them: veskal-cli send fleet/2.json --port %1 --log log.csv\n"
            << QStringList{"sent", "skipped", "sent"} << 1 << 3;
        QTest::newRow("stopped after the first")
            << QByteArray("\nQ\n") << QList<int>{6}
            << "1 of 3 radios sent, 2 not sent after q\n"
               "Not sent:\n"
               "  fleet/2.json (MMSI 211234570): not sent\n"
               "  fleet/3.json (MMSI 211234580): not sent\n"
               "To send them: veskal-cli send fleet/2.json fleet/3.json --port %1 --log log.csv\n"
            << QStringList{"sent", "not sent", "not sent"} << 1 << 2;
        QTest::newRow("input ends")
            << QByteArray("") << QList<int>{}
            << "0 of 3 radios sent, 3 not sent after q\n"
               "Not sent:\n"
               "  fleet/1.json (MMSI 211234560): not sent\n"
               "  fleet/2.json (MMSI 211234570): not sent\n"
               "  fleet/3.json (MMSI 211234580): not sent\n"
               "To send them: veskal-cli send fleet/1.json fleet/2.json fleet/3.json --port %1 "
               "--log log.csv\n"
            << QStringList{"not sent", "not sent", "not sent"} << 1 << 1;
    }
    void askedBeforeEachRadio() {
        QFETCH(QByteArray, answers);
        QFETCH(QList<int>, sent);
        QFETCH(QString, summary);
        QFETCH(QStringList, outcomes);
        QFETCH(int, status);
        QFETCH(int, asked);
        PtyPeer radio;
        cli::MemoryConsole console;
        console.terminal = true;
        console.input = answers;
        QCOMPARE(
            cli::run({"send", "fleet", "--port", radio.devicePath(), "--log", "log.csv"}, console),
            status);

        QByteArray frames = radio.read(sent.size() * 98);
        QCOMPARE(frames.size(), sent.size() * 98);
        QCOMPARE(radio.readAll(), QByteArray());
        QString printed;
        for (int i = 0; i < sent.size(); ++i) {
            const QByteArray digit = QByteArray::number(sent[i]);
            QCOMPARE(frames.mid(i * 98, 5), QByteArray::fromHex("2112345" + digit + "00"));
            printed +=
                QStringLiteral("fleet/%1.json (MMSI %2): 98 bytes handed to %3\n")
                    .arg(sent[i] - 5)
                    .arg(QStringLiteral("2112345") + QString::number(sent[i]) + QLatin1Char('0'))
                    .arg(radio.devicePath());
        }
        QCOMPARE(QString::fromUtf8(console.output), printed + summary.arg(radio.devicePath()));

        // The question names the vessel (the file's own name when the
        // profile has none) and its MMSI, once before each radio asked.
        const QString error = QString::fromUtf8(console.error);
        const QStringList questions{
            "Connect the radio of Aurora (MMSI 211234560), then press Enter (s skips, q stops) ",
            "Connect the radio of Boreas (MMSI 211234570), then press Enter (s skips, q stops) ",
            "Connect the radio of 3 (MMSI 211234580), then press Enter (s skips, q stops) "};
        QCOMPARE(error, questions.mid(0, asked).join(QString()));

        QFile log(QStringLiteral("log.csv"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), outcomes.size() + 2);
        for (int i = 0; i < outcomes.size(); ++i)
            QCOMPARE(lines[i + 1].section(QLatin1Char(','), 7), outcomes[i]);
    }

    // A port another program holds: the message says so and offers no
    // other device; nothing reaches the line.
    void busyPortNamesNoOtherDevice() {
        PtyPeer radio;
        QSerialPort other(radio.devicePath());
        QVERIFY(other.open(QIODevice::ReadWrite));
        cli::MemoryConsole console;
        QCOMPARE(cli::run({"send", "fleet/1.json", "--port", radio.devicePath()}, console), 1);
        const QString error = QString::fromUtf8(console.error);
        QVERIFY2(error.startsWith(QStringLiteral("veskal-cli: %1: ").arg(radio.devicePath())),
                 qPrintable(error));
        QVERIFY2(error.endsWith(QStringLiteral(". Another program or a Veskal window may be "
                                               "holding it: close it, then send again\n")),
                 qPrintable(error));
        QVERIFY(!error.contains(QStringLiteral("--port")));
        other.close();
        QCOMPARE(radio.readAll(), QByteArray());
    }

    // One radio is sent at once, without a question; an MMSI no ship's
    // radio should carry is sent all the same, with a warning.
    void oneRadioIsNotAsked() {
        PtyPeer radio;
        cli::MemoryConsole console;
        console.terminal = true;
        QCOMPARE(cli::run({"send", "fleet/2.json", "--port", radio.devicePath()}, console), 0);
        QCOMPARE(radio.read(98).size(), 98);
        QCOMPARE(console.error, QByteArray());
        writeProfileFile(QStringLiteral("coast.json"), QString(), QStringLiteral("002111234"));
        QCOMPARE(cli::run({"send", "coast.json", "--port", radio.devicePath()}, console), 0);
        QCOMPARE(radio.read(98).size(), 98);
        QVERIFY2(console.error.startsWith("veskal-cli: warning: coast.json: "),
                 console.error.constData());
        QCOMPARE(console.error.count('\n'), 1);
    }

    // A device path is a path: win/cable from the working folder, not from
    // /dev, and one that is not there is named by its full path.
    void aRelativeDeviceIsTakenFromTheWorkingFolder() {
        PtyPeer radio;
        QVERIFY(QDir().mkdir(QStringLiteral("win")));
        QVERIFY(QFile::link(radio.devicePath(), QStringLiteral("win/cable")));
        cli::MemoryConsole console;
        QCOMPARE(cli::run({"send", "fleet/1.json", "--port", "win/cable"}, console), 0);
        QCOMPARE(radio.read(98).left(5), QByteArray::fromHex("2112345600"));
        QCOMPARE(QString::fromUtf8(console.output),
                 "fleet/1.json (MMSI 211234560): 98 bytes handed to " +
                     folder->filePath(QStringLiteral("win/cable")) + "\n");
        QCOMPARE(cli::run({"send", "fleet/1.json", "--port", "win/none"}, console), 1);
        const QByteArray missing = folder->filePath(QStringLiteral("win/none")).toUtf8();
        QVERIFY2(console.error.startsWith("veskal-cli: " + missing + ": No such file or directory"),
                 console.error.constData());
    }

    // --port auto with no one USB cable among the machine's ports would fail
    // every radio in turn: the round stops before its first radio, names
    // what it looked for and the ports there are, and offers none of the
    // machine's own ports (/dev/ttyS0 is the kernel's console on many).
    void autoWithoutOneCableStopsBeforeTheFirstRadio_data() {
        QTest::addColumn<int>("cables");
        QTest::addColumn<QString>("message");
        const QString none =
            "No USB serial cable is plugged in. Plug in the radio's cable and send "
            "again. Serial ports on this machine, none of them a USB cable: "
            "/dev/ttyS0 (ttyS0), /dev/ttyS1";
        const QString two =
            "2 USB serial cables are plugged in, and auto sends only when there is "
            "one. Unplug all but the radio's, or name its port: --port /dev/ttyUSB0 "
            "(USB 0403:6001); --port /dev/ttyUSB1 (USB 0403:6001)";
        QTest::newRow("no cable") << 0 << none;
        QTest::newRow("two cables") << 2 << two;
    }
    void autoWithoutOneCableStopsBeforeTheFirstRadio() {
        QFETCH(int, cables);
        QFETCH(QString, message);
        SerialPortList ports;
        ports.push_back(port("/dev/ttyS0", "ttyS0"));
        ports.push_back(port("/dev/ttyS1"));
        for (int i = 0; i < cables; ++i)
            ports.push_back(port(QStringLiteral("/dev/ttyUSB%1").arg(i), {}, "0403:6001"));
        cli::MemoryConsole console;
        console.serialPorts = [ports] { return ports; };
        const QStringList round{"send", "fleet", "--port", "auto", "--yes", "--log", "log.csv"};
        QCOMPARE(cli::run(round, console), 1);
        const QString said = "veskal-cli: --port auto looks for the one USB serial cable plugged "
                             "in (a serial port with a USB vendor and product id): " +
                             message +
                             "\nveskal-cli: Nothing was sent: the round stops before "
                             "its first radio.\n";
        QCOMPARE(QString::fromUtf8(console.error), said);
        QCOMPARE(console.output, QByteArray());
        QVERIFY(!QFile::exists(QStringLiteral("log.csv")));
        // One radio: the same reason, and nothing else.
        console.error.clear();
        QCOMPARE(cli::run({"send", "fleet/1.json", "--port", "auto"}, console), 1);
        QVERIFY2(console.error.endsWith(message.toUtf8() + "\n"), console.error.constData());
        QCOMPARE(console.error.count('\n'), 1);
    }

    // With the one cable, auto sends every radio to it.
    void autoSendsToTheOneCable() {
        PtyPeer radio;
        SerialPortList ports;
        ports.push_back(port("/dev/ttyS0"));
        ports.push_back(port(radio.devicePath(), "FT232R USB UART", "0403:6001"));
        cli::MemoryConsole console;
        console.serialPorts = [ports] { return ports; };
        QCOMPARE(cli::run({"send", "fleet", "--port", "AUTO", "--yes"}, console), 0);
        const QByteArray frames = radio.read(3 * 98);
        QCOMPARE(frames.size(), 3 * 98);
        QCOMPARE(frames.mid(2 * 98, 5), QByteArray::fromHex("2112345800"));
        QCOMPARE(radio.readAll(), QByteArray());
    }

    // A device that fails to open: the message offers another device only
    // when it is a USB cable, and only names the machine's own ports.
    void aFailedSendOffersOnlyACable_data() {
        QTest::addColumn<bool>("cable");
        QTest::addColumn<QString>("hint");
        const QString none = "Serial ports on this machine: /dev/ttyS0, /dev/ttyS1. None of them "
                             "is a USB serial cable: check that the radio's cable is plugged in\n";
        const QString one = "Serial ports on this machine: /dev/ttyS0, /dev/ttyS1, /dev/ttyUSB7. "
                            "Give --port /dev/ttyUSB7 to send there\n";
        QTest::newRow("no cable") << false << none;
        QTest::newRow("a cable") << true << one;
    }
    void aFailedSendOffersOnlyACable() {
        QFETCH(bool, cable);
        QFETCH(QString, hint);
        SerialPortList ports;
        ports.push_back(port("/dev/ttyS0"));
        ports.push_back(port("/dev/ttyS1"));
        if (cable)
            ports.push_back(port("/dev/ttyUSB7", {}, "0403:6001"));
        cli::MemoryConsole console;
        console.serialPorts = [ports] { return ports; };
        const QString missing = folder->filePath(QStringLiteral("no-cable"));
        QCOMPARE(cli::run({"send", "fleet/1.json", "--port", missing}, console), 1);
        const QString error = QString::fromUtf8(console.error);
        QVERIFY2(error.startsWith(QStringLiteral("veskal-cli: %1: ").arg(missing)),
                 qPrintable(error));
        QVERIFY2(error.endsWith(hint), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestCliSend)
#include "test_cli_send.moc"
