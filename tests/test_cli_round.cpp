// SPDX-License-Identifier: GPL-3.0-or-later
// A send round of veskal-cli as it goes at a quay: the program a process of
// its own, a person at its terminal (a pseudo-terminal the test types on),
// and the radio a pseudo-terminal too. Keys typed ahead, a retry after a
// failure, a stop and its record, a round resumed from the record, and the
// identities that stop a round before its first radio.

#include "headless_process.h"
#include "pty_peer.h"
#include "test_files.h"

#include "profile.h"
#include "profile_fields.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
// veskal-cli with the terminal as its standard input; its output and error
// kept as they come.
class Round {
public:
    Round(const QStringList& arguments, const PtyPeer& terminal) {
        process.setStandardInputFile(terminal.devicePath());
        process.start(QStringLiteral(VESKAL_CLI), arguments);
    }
    ~Round() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }

    // Waits until standard error has shown text count times.
    bool waitForError(const QString& text, int count = 1) {
        const QDeadlineTimer deadline(10000);
        while (QString::fromUtf8(error).count(text) < count && !deadline.hasExpired()) {
            process.waitForReadyRead(20);
            error += process.readAllStandardError();
            output += process.readAllStandardOutput();
        }
        return QString::fromUtf8(error).count(text) >= count;
    }
    int finish() {
        if (!process.waitForFinished(10000))
            return -1;
        error += process.readAllStandardError();
        output += process.readAllStandardOutput();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QProcess process;
    QByteArray output;
    QByteArray error;
};

// The outcome column of the record's lines, after its header.
QStringList outcomesOf(const QString& path) {
    QStringList lines = QString::fromUtf8(fileBytes(path)).split(QLatin1Char('\n'));
    QStringList outcomes;
    for (int i = 1; i + 1 < lines.size(); ++i)
        outcomes << lines[i].section(QLatin1Char(','), 1, 1) + QLatin1Char(' ') +
                        lines[i].section(QLatin1Char(','), 7);
    return outcomes;
}

const QString Question =
    QStringLiteral("Connect the radio of %1, then press Enter (s skips, q stops) ");
} // namespace

class TestCliRound : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> folder;

    void writeVessel(const QString& name, const QString& mmsi) {
        TConfigImage image = DefaultImage;
        if (!mmsi.isEmpty())
            QVERIFY(!applyFieldValue(image, QStringLiteral("mmsi"), mmsi));
        writeFileBytes(folder->filePath(name), writeProfile(image));
    }

    // A run without a terminal.
    ProcessRun runYes(const QStringList& arguments) {
        return runWithoutDisplay(QStringLiteral(VESKAL_CLI), arguments, folder->path());
    }

private slots:
    void init() {
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
        QVERIFY(QDir::setCurrent(folder->path()));
        QVERIFY(QDir().mkdir(QStringLiteral("fleet")));
        writeVessel(QStringLiteral("fleet/aurora.json"), QStringLiteral("211234560"));
        writeVessel(QStringLiteral("fleet/boreas.json"), QStringLiteral("211234570"));
        writeVessel(QStringLiteral("fleet/cirrus.json"), QStringLiteral("211234580"));
    }
    void cleanup() {
        QDir::setCurrent(QDir::tempPath());
        folder.reset();
    }

    // Enter twice quickly at the first question sends the first radio only:
    // the second Enter was typed before the next question and answers
    // nothing. q then stops the round, and each radio not sent is in the
    // record as such, with the one command that sends them.
    void keysTypedAheadAnswerNothing() {
        PtyPeer terminal; // the one the person types on
        PtyPeer radio;
        Round round({"send", "fleet", "--port", radio.devicePath(), "--log", "log.csv"}, terminal);
        QVERIFY(round.waitForError(Question.arg("aurora (MMSI 211234560)")));
        QVERIFY(terminal.write("\n\n"));
        QVERIFY(round.waitForError(Question.arg("boreas (MMSI 211234570)")));
        const QByteArray frame = radio.read(98);
        QCOMPARE(frame.left(5), QByteArray::fromHex("2112345600"));
        // Asked, and left waiting: nothing more goes on the line.
        QCOMPARE(radio.readAll(300), QByteArray());
        QVERIFY(terminal.write("q\n"));
        QCOMPARE(round.finish(), 1);
        QCOMPARE(radio.readAll(), QByteArray());
        QCOMPARE(QString::fromUtf8(round.output),
                 QStringLiteral("fleet/aurora.json (MMSI 211234560): 98 bytes handed to %1\n"
                                "1 of 3 radios sent, 2 not sent after q\n"
                                "Not sent:\n"
                                "  fleet/boreas.json (MMSI 211234570): not sent\n"
                                "  fleet/cirrus.json (MMSI 211234580): not sent\n"
                                "To send them: veskal-cli send fleet/boreas.json "
                                "fleet/cirrus.json --port %1 --log log.csv\n")
                     .arg(radio.devicePath()));
        QCOMPARE(outcomesOf(QStringLiteral("log.csv")),
                 (QStringList{"fleet/aurora.json sent", "fleet/boreas.json not sent",
                              "fleet/cirrus.json not sent"}));
    }

    // A radio whose cable is not in: the failure is said, r sends it again
    // once the cable is in, and the round goes on; Enter at a failure goes
    // on without it.
    void retryAfterAFailure() {
        PtyPeer terminal; // the one the person types on
        PtyPeer radio;
        // The cable: a link to the radio's device, missing at first.
        const QString cable = folder->filePath(QStringLiteral("cable"));
        Round round(
            {"send", "fleet/aurora.json", "fleet/boreas.json", "--port", cable, "--log", "log.csv"},
            terminal);
        QVERIFY(round.waitForError(Question.arg("aurora (MMSI 211234560)")));
        QVERIFY(terminal.write("\n"));
        const QString retry =
            QStringLiteral("Check the cable of aurora, then press r to retry (Enter goes on, q "
                           "stops) ");
        QVERIFY(round.waitForError(retry));
        QVERIFY2(round.error.contains("veskal-cli: fleet/aurora.json: "), round.error.constData());
        QCOMPARE(radio.readAll(), QByteArray());
        QVERIFY(QFile::link(radio.devicePath(), cable));
        QVERIFY(terminal.write("r\n"));
        QCOMPARE(radio.read(98).left(5), QByteArray::fromHex("2112345600"));
        QVERIFY(round.waitForError(Question.arg("boreas (MMSI 211234570)")));
        QVERIFY(QFile::remove(cable));
        QVERIFY(terminal.write("\n"));
        QVERIFY(round.waitForError(QStringLiteral("Check the cable of boreas")));
        QVERIFY(terminal.write("\n"));
        QCOMPARE(round.finish(), 1);
        QVERIFY2(round.output.contains("1 of 2 radios sent, 1 failed\nNot sent:\n"
                                       "  fleet/boreas.json (MMSI 211234570): failed: "),
                 round.output.constData());
        QVERIFY2(round.output.endsWith("\nTo send them: veskal-cli send fleet/boreas.json --port " +
                                       cable.toUtf8() + " --log log.csv\n"),
                 round.output.constData());
        const QStringList outcomes = outcomesOf(QStringLiteral("log.csv"));
        QCOMPARE(outcomes.size(), 3);
        QVERIFY(outcomes[0].startsWith(QStringLiteral("fleet/aurora.json failed: ")));
        QCOMPARE(outcomes[1], QStringLiteral("fleet/aurora.json sent"));
        QVERIFY(outcomes[2].startsWith(QStringLiteral("fleet/boreas.json failed: ")));
    }

    // --resume sends what the record does not record as sent, and appends
    // to it; once all are sent, nothing is.
    void resumedFromTheRecord() {
        PtyPeer radio;
        ProcessRun got =
            runYes({"send", "fleet/boreas.json", "--port", radio.devicePath(), "--log", "log.csv"});
        QCOMPARE(got.status, 0);
        QCOMPARE(radio.read(98).size(), 98);
        // The radio takes each frame as it comes, as a radio on the cable
        // does: bytes left unread when the port opens again for the next
        // radio may be thrown away with the line's buffers.
        const PtyPeer terminal;
        Round resumed({"send", "--resume", "log.csv", "fleet", "--port", radio.devicePath(), "-y"},
                      terminal);
        const QByteArray frames = radio.read(2 * 98, 10000);
        QCOMPARE(resumed.finish(), 0);
        QCOMPARE(resumed.error,
                 QByteArray("veskal-cli: note: 1 of 3 radios left out: log.csv records them as "
                            "sent\n"));
        QCOMPARE(frames.size(), 2 * 98);
        QCOMPARE(frames.mid(0, 5), QByteArray::fromHex("2112345600"));
        QCOMPARE(frames.mid(98, 5), QByteArray::fromHex("2112345800"));
        QCOMPARE(radio.readAll(), QByteArray());
        QCOMPARE(outcomesOf(QStringLiteral("log.csv")),
                 (QStringList{"fleet/boreas.json sent", "fleet/aurora.json sent",
                              "fleet/cirrus.json sent"}));
        got = runYes({"send", "--resume", "log.csv", "fleet", "--port", radio.devicePath(), "-y"});
        QCOMPARE(got.status, 0);
        QCOMPARE(got.output, QByteArray("Every radio of the round is recorded as sent in "
                                        "log.csv: nothing to send\n"));
        QCOMPARE(radio.readAll(), QByteArray());
    }

    // Two files with one identity, or a profile without an MMSI, stop a
    // round of several before its first radio, naming the files; nothing
    // reaches the line and the record stays unwritten.
    void roundRefusedBeforeItsFirstRadio_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("mmsi");
        QTest::addColumn<QString>("message");
        QTest::newRow("one MMSI twice")
            << "fleet/dawn.json"
            << "211234570"
            << "veskal-cli: fleet/boreas.json and fleet/dawn.json carry the same MMSI 211234570";
        QTest::newRow("the base among the vessels") << "fleet/base.json"
                                                    << ""
                                                    << "veskal-cli: fleet/base.json has no MMSI";
    }
    void roundRefusedBeforeItsFirstRadio() {
        QFETCH(QString, file);
        QFETCH(QString, mmsi);
        QFETCH(QString, message);
        writeVessel(file, mmsi);
        PtyPeer radio;
        const ProcessRun got =
            runYes({"send", "fleet", "--port", radio.devicePath(), "-y", "--log", "log.csv"});
        QCOMPARE(got.status, 1);
        QVERIFY2(got.error.startsWith(message.toUtf8()), got.error.constData());
        QVERIFY(got.error.endsWith(
            "veskal-cli: Nothing was sent: the round stops before its first radio.\n"));
        QCOMPARE(got.output, QByteArray());
        QCOMPARE(radio.readAll(), QByteArray());
        QVERIFY(!QFile::exists(QStringLiteral("log.csv")));
    }
};

QTEST_GUILESS_MAIN(TestCliRound)
#include "test_cli_round.moc"
