// SPDX-License-Identifier: GPL-3.0-or-later
// veskal-cli against what a technician's machine may hold where a file is
// expected: for send --resume, a link to a device, a named pipe, a log far
// larger than any round writes, one with its last line torn, and a copy a
// spreadsheet saved with semicolons; for fleet, a base or a sheet that is a
// named pipe. The program a process of its own, the radio a
// pseudo-terminal.

#include "headless_process.h"
#include "pty_peer.h"
#include "test_files.h"

#include "profile.h"
#include "profile_fields.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {
const QByteArray Header = "\xef\xbb\xbftime,file,name,mmsi,atis-mmsi,device,frame-sha256,outcome\n";

QByteArray sentLine(const char* file) {
    return QByteArray("2027-01-05T08:00:00Z,") + file + ",x,211234560,,/dev/ttyUSB0,ab,sent\n";
}
} // namespace

class TestCliHostileFiles : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> folder;

    ProcessRun run(const QStringList& arguments) {
        return runWithoutDisplay(QStringLiteral(VESKAL_CLI), arguments, folder->path());
    }
    QString path(const QString& name) const { return folder->filePath(name); }

private slots:
    void init() {
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
        QVERIFY(QDir(folder->path()).mkdir(QStringLiteral("fleet")));
        const QStringList mmsis{"211234560", "211234570", "211234580"};
        const QStringList names{"aurora", "boreas", "cirrus"};
        for (int i = 0; i < 3; ++i) {
            TConfigImage image = DefaultImage;
            QVERIFY(!applyFieldValue(image, QStringLiteral("mmsi"), mmsis[i]));
            writeFileBytes(path("fleet/" + names[i] + ".json"), writeProfile(image));
        }
    }
    void cleanup() { folder.reset(); }

    // What is no log is refused at once, named, before a radio is asked
    // for: nothing reaches the line, and the log is left as it was (a link
    // stays a link, a pipe a pipe).
    void refusedBeforeTheFirstRadio_data() {
        QTest::addColumn<QString>("make"); // what stands at log.csv
        QTest::addColumn<QString>("reason");
        QTest::newRow("a link to /dev/zero, also the log to append to")
            << "zero"
            << "It is a device, not a file";
        QTest::newRow("a named pipe nothing writes to") << "fifo"
                                                        << "It is a named pipe (FIFO), not a file";
        QTest::newRow("256 MiB") << "big"
                                 << "It holds 256 MiB, more than the 16 MiB a send log may hold";
        QTest::newRow("a folder") << "folder"
                                  << "It is a folder";
    }
    void refusedBeforeTheFirstRadio() {
        QFETCH(QString, make);
        QFETCH(QString, reason);
        const QString log = path(QStringLiteral("log.csv"));
        if (make == QLatin1String("zero"))
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), log));
        else if (make == QLatin1String("fifo"))
            QVERIFY(mkfifo(QFile::encodeName(log).constData(), 0600) == 0);
        else if (make == QLatin1String("folder"))
            QVERIFY(QDir(folder->path()).mkdir(QStringLiteral("log.csv")));
        else {
            QFile big(log); // sparse: no disk is filled
            QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(qint64(256) << 20));
        }
        PtyPeer radio;
        QElapsedTimer took;
        took.start();
        const ProcessRun got = run({"send", "fleet", "--resume", "log.csv", "--port",
                                    radio.devicePath(), "--yes", "--log", "log.csv"});
        QVERIFY2(took.elapsed() < 10000, "the refusal waited");
        QCOMPARE(got.status, 1);
        QCOMPARE(QString::fromUtf8(got.error),
                 QStringLiteral("veskal-cli: Cannot read the log \"log.csv\". %1\n").arg(reason));
        QCOMPARE(got.output, QByteArray());
        QCOMPARE(radio.readAll(300), QByteArray());
        const QFileInfo after(log);
        if (make == QLatin1String("zero"))
            QCOMPARE(after.symLinkTarget(), QStringLiteral("/dev/zero"));
        else if (make == QLatin1String("big"))
            QCOMPARE(after.size(), qint64(256) << 20);
    }

    // A dry run reads the log to resume from as a round does.
    void dryRunRefusesADevice() {
        const ProcessRun got =
            run({"send", "fleet/aurora.json", "--dry-run", "--resume", "/dev/zero"});
        QCOMPARE(got.status, 1);
        QCOMPARE(got.error, QByteArray("veskal-cli: Cannot read the log \"/dev/zero\". It is a "
                                       "device, not a file\n"));
    }

    // fleet refuses a base or a sheet that is a named pipe at once, and
    // writes nothing.
    void fleetRefusesANamedPipe_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("the base") << QStringList{"fleet", "pipe", "sheet.csv", "-o", "out"};
        QTest::newRow("the sheet") << QStringList{"fleet", "base.json", "pipe", "-o", "out"};
    }
    void fleetRefusesANamedPipe() {
        QFETCH(QStringList, arguments);
        writeFileBytes(path(QStringLiteral("base.json")), writeProfile(DefaultImage));
        writeFileBytes(path(QStringLiteral("sheet.csv")), "name,mmsi\naurora,211234560\n");
        QVERIFY(mkfifo(QFile::encodeName(path(QStringLiteral("pipe"))).constData(), 0600) == 0);
        const ProcessRun got = run(arguments);
        QCOMPARE(got.status, 1);
        QCOMPARE(got.error, QByteArray("veskal-cli: Cannot open file \"pipe\". It is a named pipe "
                                       "(FIFO), not a file\n"));
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("out"))));
    }

    // A log whose last line a cut tore (its quote still open), and the same
    // log as a spreadsheet saves it (semicolons, every cell in quotes, CRLF,
    // no mark): the radios recorded as sent are left out, the rest go.
    void logsAsTheyAreFound_data() {
        QTest::addColumn<QByteArray>("log");
        QTest::newRow("a torn last line") << Header + sentLine("fleet/aurora.json") +
                                                 "2027-01-05T08:01:00Z,fleet/boreas.json,\"bore";
        QTest::newRow("a spreadsheet's semicolon copy")
            << QByteArray("\"time\";\"file\";\"name\";\"mmsi\";\"atis-mmsi\";\"device\";"
                          "\"frame-sha256\";\"outcome\"\r\n"
                          "\"2027-01-05T08:00:00Z\";\"fleet/aurora.json\";\"x\";\"211234560\";"
                          "\"\";\"/dev/ttyUSB0\";\"ab\";\"sent\"\r\n");
    }
    void logsAsTheyAreFound() {
        QFETCH(QByteArray, log);
        writeFileBytes(path(QStringLiteral("old.csv")), log);
        PtyPeer radio;
        const ProcessRun got = run({"send", "fleet", "--resume", "old.csv", "--port",
                                    radio.devicePath(), "--yes", "--log", "new.csv"});
        QCOMPARE(got.status, 0);
        QVERIFY2(got.error.startsWith("veskal-cli: note: 1 of 3 radios left out: old.csv records "
                                      "them as sent\n"),
                 got.error.constData());
        const QByteArray frames = radio.read(2 * 98, 10000);
        QCOMPARE(frames.size(), 2 * 98);
        QCOMPARE(frames.mid(0, 5), QByteArray::fromHex("2112345700"));
        QCOMPARE(frames.mid(98, 5), QByteArray::fromHex("2112345800"));
        QCOMPARE(fileBytes(path(QStringLiteral("old.csv"))), log);
    }
};

QTEST_GUILESS_MAIN(TestCliHostileFiles)
#include "test_cli_hostile_files.moc"
