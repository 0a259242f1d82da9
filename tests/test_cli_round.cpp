// SPDX-License-Identifier: GPL-3.0-or-later
// A send round of veskal-cli as it goes at a quay: the program a process of
// its own, a person at its terminal (a pseudo-terminal the test types on),
// and the radio a pseudo-terminal too. Keys typed ahead, a retry after a
// failure, a stop and its record, a round resumed from the record, and the
// identities that stop a round before its first radio. Each key answers as it
// is pressed, and only once its question has been shown for half a second:
// the table of keys a technician's hands give (early, twice, held, pasted).

#include "headless_process.h"
#include "pty_peer.h"
#include "test_files.h"

#include "profile.h"
#include "profile_fields.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <termios.h>
#include <unistd.h>

namespace {
// veskal-cli with the terminal as its standard input; its output and error
// kept as they come.
class Round {
public:
    Round(const QStringList& arguments, const PtyPeer& terminal) {
        process.setStandardInputFile(terminal.devicePath());
        // A process group of its own, as a shell gives each job: a stop
        // signal is thrown away in an orphaned group, and the test's own
        // group is orphaned wherever it was started without job control.
        process.setChildProcessModifier([] { ::setpgid(0, 0); });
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
const QString TooEarly = QStringLiteral("(wait for the prompt) ");
// Comfortably past the time a question takes to answer.
constexpr int PastTheDelay = 650;

// The first bytes of each frame that came, one frame a radio: 211234560 is
// aurora's, 211234570 boreas', 211234580 cirrus'.
QStringList vesselsOf(const QByteArray& frames) {
    const QStringList names{"aurora", "boreas", "cirrus"};
    QStringList vessels;
    for (qsizetype at = 0; at + 98 <= frames.size(); at += 98) {
        const int digit = frames.mid(at, 5).toHex().at(7) - '6';
        vessels << (digit >= 0 && digit < 3 ? names[digit] : QStringLiteral("?"));
    }
    return vessels;
}

// A process's state as Linux tells it: R running, S sleeping, T stopped.
char stateOf(pid_t pid) {
    const QByteArray stat = fileBytes(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype end = stat.lastIndexOf(')');
    return end >= 0 && end + 2 < stat.size() ? stat[end + 2] : '?';
}

// The terminal's local modes that matter to the person at it.
tcflag_t echoAndLines(const PtyPeer& terminal) {
    return terminal.lineSettings().c_lflag & (ICANON | ECHO | ISIG);
}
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

    // A second Enter soon after the first, meant for the same question,
    // sends the first radio only: it came before the next question had been
    // shown for half a second. q, pressed alone, then stops the round, and
    // each radio not sent is in the record as such, with the one command
    // that sends them; the terminal is left as it was.
    void aSecondEnterSendsNothing() {
        PtyPeer terminal; // the one the person types on
        PtyPeer radio;
        const tcflag_t before = echoAndLines(terminal);
        Round round({"send", "fleet", "--port", radio.devicePath(), "--log", "log.csv"}, terminal);
        QVERIFY(round.waitForError(Question.arg("aurora (MMSI 211234560)")));
        QTest::qWait(PastTheDelay);
        QVERIFY(terminal.write("\n"));
        QTest::qWait(30);
        QVERIFY(terminal.write("\n"));
        QVERIFY(round.waitForError(Question.arg("boreas (MMSI 211234570)")));
        const QByteArray frame = radio.read(98);
        QCOMPARE(frame.left(5), QByteArray::fromHex("2112345600"));
        // Asked, and left waiting: nothing more goes on the line.
        QCOMPARE(radio.readAll(PastTheDelay), QByteArray());
        QVERIFY(terminal.write("q"));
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
        const QString asked = Question.arg("aurora (MMSI 211234560)") + "\n" +
                              Question.arg("boreas (MMSI 211234570)") + TooEarly + "q\n";
        QCOMPARE(QString::fromUtf8(round.error), asked);
        QCOMPARE(outcomesOf(QStringLiteral("log.csv")),
                 (QStringList{"fleet/aurora.json sent", "fleet/boreas.json not sent",
                              "fleet/cirrus.json not sent"}));
        QCOMPARE(echoAndLines(terminal), before);
    }

    // What the hands give at the first question, after it has been shown
    // for the time in the first column of each step (from the question, then
    // from the step before): the radios that get a frame, and whether the
    // question said that keys came too early. Each round ends with q pressed
    // alone at the question it stands at.
    void keysAtAQuestion_data() {
        QTest::addColumn<QList<int>>("delays");
        QTest::addColumn<QByteArrayList>("keys");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QStringList>("outcomes");
        QTest::addColumn<bool>("tooEarly");
        const auto row = [](const char* name, const QList<int>& delays, const QByteArrayList& keys,
                            const QStringList& sent, const QStringList& outcomes, bool tooEarly) {
            QTest::newRow(name) << delays << keys << sent << outcomes << tooEarly;
        };
        const QStringList firstSent{"aurora sent", "boreas not sent", "cirrus not sent"};
        const QStringList noneSent{"aurora not sent", "boreas not sent", "cirrus not sent"};
        const QStringList firstSkipped{"aurora skipped", "boreas not sent", "cirrus not sent"};
        row("an early Enter, then one in time", {100, PastTheDelay}, {"\n", "\n"}, {"aurora"},
            firstSent, true);
        row("Enter twice, 30 ms apart", {PastTheDelay, 30}, {"\n", "\n"}, {"aurora"}, firstSent,
            true);
        row("Enter twice, 150 ms apart", {PastTheDelay, 150}, {"\n", "\n"}, {"aurora"}, firstSent,
            true);
        row("Enter twice, 400 ms apart", {PastTheDelay, 400}, {"\n", "\n"}, {"aurora"}, firstSent,
            true);
        // A held key repeats every 35 ms for a second and a half.
        QList<int> held{PastTheDelay};
        QByteArrayList repeats{"\n"};
        for (int i = 0; i < 43; ++i) {
            held << 35;
            repeats << "\n";
        }
        row("Enter held down", held, repeats, {"aurora"}, firstSent, true);
        row("three Enters pasted, then one typed", {PastTheDelay, 300}, {"\n\n\n", "\n"},
            {"aurora"}, firstSent, true);
        row("s pasted with Enter", {PastTheDelay}, {"s\n"}, {}, noneSent, true);
        row("s alone skips at once, another key answers nothing",
            {PastTheDelay, PastTheDelay, PastTheDelay}, {"s", "x", "\n"}, {"boreas"},
            {"aurora skipped", "boreas sent", "cirrus not sent"}, false);
        row("S in capitals", {PastTheDelay}, {"S"}, {}, firstSkipped, false);
    }
    void keysAtAQuestion() {
        QFETCH(QList<int>, delays);
        QFETCH(QByteArrayList, keys);
        QFETCH(QStringList, sent);
        QFETCH(QStringList, outcomes);
        QFETCH(bool, tooEarly);
        PtyPeer terminal;
        PtyPeer radio;
        const tcflag_t before = echoAndLines(terminal);
        Round round({"send", "fleet", "--port", radio.devicePath(), "--log", "log.csv"}, terminal);
        QVERIFY(round.waitForError(Question.arg("aurora (MMSI 211234560)")));
        // The times count from the question on the screen, as the person
        // sees it; the steps keep their own spacing.
        QElapsedTimer clock;
        clock.start();
        qint64 due = 0;
        QByteArray frames;
        for (qsizetype i = 0; i < keys.size(); ++i) {
            due += delays[i];
            while (clock.elapsed() < due)
                frames += radio.read(1 << 20, static_cast<int>(due - clock.elapsed()));
            QVERIFY(terminal.write(keys[i]));
        }
        frames += radio.readAll(PastTheDelay);
        QVERIFY(terminal.write("q"));
        QCOMPARE(round.finish(), 1);
        frames += radio.readAll();
        QCOMPARE(vesselsOf(frames), sent);
        QCOMPARE(frames.size(), 98 * sent.size());
        QStringList recorded;
        for (const QString& outcome : outcomesOf(QStringLiteral("log.csv")))
            recorded << outcome.mid(QStringLiteral("fleet/").size()).replace(".json", "");
        QCOMPARE(recorded, outcomes);
        QCOMPARE(round.error.contains(TooEarly.toUtf8()), tooEarly);
        // Said once a question, however many keys it threw away.
        QVERIFY2(round.error.count(TooEarly.toUtf8()) <= 1 + (keys.size() > 1 ? 1 : 0),
                 round.error.constData());
        QCOMPARE(echoAndLines(terminal), before);
    }

    // The terminal gets its settings back however the round ends: at the end
    // of the input, and at a signal that ends the program.
    void theTerminalComesBack_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("Ctrl-D") << 0;
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }
    void theTerminalComesBack() {
        QFETCH(int, signal);
        PtyPeer terminal;
        PtyPeer radio;
        const tcflag_t before = echoAndLines(terminal);
        Round round({"send", "fleet", "--port", radio.devicePath()}, terminal);
        QVERIFY(round.waitForError(Question.arg("aurora (MMSI 211234560)")));
        QVERIFY(echoAndLines(terminal) != before);
        if (signal == 0) {
            QTest::qWait(PastTheDelay);
            QVERIFY(terminal.write("\x04"));
            QCOMPARE(round.finish(), 1);
        } else {
            QVERIFY(::kill(static_cast<pid_t>(round.process.processId()), signal) == 0);
            QVERIFY(round.process.waitForFinished(10000));
            QCOMPARE(round.process.exitStatus(), QProcess::CrashExit);
        }
        QCOMPARE(echoAndLines(terminal), before);
        QCOMPARE(radio.readAll(), QByteArray());
    }

    // Ctrl-Z hands the terminal back to the shell as it was; going on, the
    // round takes its keys one by one again.
    void aStoppedRoundGivesTheTerminalBack() {
        PtyPeer terminal;
        PtyPeer radio;
        const tcflag_t before = echoAndLines(terminal);
        Round round({"send", "fleet", "--port", radio.devicePath()}, terminal);
        QVERIFY(round.waitForError(Question.arg("aurora (MMSI 211234560)")));
        const auto pid = static_cast<pid_t>(round.process.processId());
        QVERIFY(::kill(pid, SIGTSTP) == 0);
        // Stopped, as the shell sees it before it offers fg.
        QTRY_VERIFY(stateOf(pid) == 'T');
        QCOMPARE(echoAndLines(terminal), before);
        QVERIFY(::kill(pid, SIGCONT) == 0);
        QTRY_VERIFY(echoAndLines(terminal) != before);
        QTest::qWait(PastTheDelay);
        QVERIFY(terminal.write("q"));
        QCOMPARE(round.finish(), 1);
        QCOMPARE(echoAndLines(terminal), before);
        QCOMPARE(radio.readAll(), QByteArray());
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
        QTest::qWait(PastTheDelay);
        QVERIFY(terminal.write("\n"));
        const QString retry =
            QStringLiteral("Check the cable of aurora, then press r to retry (Enter goes on, q "
                           "stops) ");
        QVERIFY(round.waitForError(retry));
        QVERIFY2(round.error.contains("veskal-cli: fleet/aurora.json: "), round.error.constData());
        QCOMPARE(radio.readAll(), QByteArray());
        QVERIFY(QFile::link(radio.devicePath(), cable));
        // r alone retries, at once.
        QTest::qWait(PastTheDelay);
        QVERIFY(terminal.write("r"));
        QCOMPARE(radio.read(98).left(5), QByteArray::fromHex("2112345600"));
        QVERIFY(round.waitForError(Question.arg("boreas (MMSI 211234570)")));
        QVERIFY(QFile::remove(cable));
        QTest::qWait(PastTheDelay);
        QVERIFY(terminal.write("\n"));
        QVERIFY(round.waitForError(QStringLiteral("Check the cable of boreas")));
        QTest::qWait(PastTheDelay);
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
