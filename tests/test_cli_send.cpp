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
};

QTEST_GUILESS_MAIN(TestCliSend)
#include "test_cli_send.moc"
