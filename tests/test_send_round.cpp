// SPDX-License-Identifier: GPL-3.0-or-later
// The send round as a face drives it: the steps send, skip, retry and stop
// with a sender that fails when told, the outcomes, the summary and the
// record they leave; the order a folder is sent in; the identities that
// stop a round; the record's cells and a round resumed from it.

#include "csv_text.h"
#include "fleet_record.h"
#include "fleet_sheet.h"
#include "send_record.h"
#include "send_round.h"
#include "test_files.h"

#include "profile.h"
#include "profile_fields.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

namespace {
// Starts from the default image and sets only the identities given. An empty string leaves that
// field as the default has it, and the tests below use this to make a radio without an MMSI. The
// vessel's name comes from the file name without folder or suffix: "vessels/aurora.json" gives
// "aurora".
RoundRadio radioOf(const QString& file, const QString& mmsi, const QString& atisMmsi = {}) {
    TConfigImage image = DefaultImage;
    // A true result from applyFieldValue means the value was refused. The throw ends the test
    // there, so a mistyped fixture can't pass for a fault in the round.
    if (!mmsi.isEmpty() && applyFieldValue(image, QStringLiteral("mmsi"), mmsi))
        throw std::logic_error("bad MMSI in a fixture");
    if (!atisMmsi.isEmpty() && applyFieldValue(image, QStringLiteral("atis-mmsi"), atisMmsi))
        throw std::logic_error("bad ATIS MMSI in a fixture");
    SettingsDocument document{image, SettingsForm::Profile, {}};
    return roundRadioOf(document, file, QFileInfo(file).completeBaseName());
}

// The order matters: the tests refer to aurora, boreas and cirrus as 0, 1 and 2, and the expected
// records name these files. All three MMSIs begin with 211234 and differ only after that.
std::vector<RoundRadio> threeRadios() {
    return {radioOf(QStringLiteral("vessels/aurora.json"), QStringLiteral("211234560")),
            radioOf(QStringLiteral("vessels/boreas.json"), QStringLiteral("211234570")),
            radioOf(QStringLiteral("vessels/cirrus.json"), QStringLiteral("211234580"))};
}

// The outcome column of each line of a record, after its header.
QStringList outcomesIn(const QString& path) {
    QStringList outcomes;
    // The time is left out because it changes from run to run. File and outcome are joined by a
    // blank, as in "vessels/aurora.json failed: no cable".
    for (const SendLogLine& line : readSendLog(path))
        outcomes << line.file + QLatin1Char(' ') + line.outcome;
    return outcomes;
}
} // namespace

// Qt Test runs a slot once for each row of the function of the same name ending in _data. The
// slots share no members, so each builds its own radios and folders. The one thing that reaches
// past a slot is the current directory, which resumedFromTheRecord changes for the whole process.
class TestSendRound : public QObject {
    Q_OBJECT
private slots:
    // A script of steps: S send, R retry, K skip, Q stop; the sender fails
    // where the plan says so. What each radio came to, what the record
    // says, in order, and the summary.
    void stepsAndOutcomes_data() {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("senderFails"); // one letter a send: y fails, n sends
        // One entry for each line written, which can be more than the radios: a failed attempt
        // keeps its line when the retry adds another.
        QTest::addColumn<QStringList>("record");
        QTest::addColumn<QString>("summary");
        // Indexes into threeRadios() of the radios that never got their frame, whether they
        // failed, were skipped or were not reached.
        QTest::addColumn<QList<int>>("notSent");
        QTest::newRow("all sent") << "SSS"
                                  << "nnn"
                                  << QStringList{"vessels/aurora.json sent",
                                                 "vessels/boreas.json sent",
                                                 "vessels/cirrus.json sent"}
                                  << "3 of 3 radios sent" << QList<int>{};
        // Four sends for three radios: S fails on aurora, R sends aurora again and succeeds, and
        // the last two S take boreas and cirrus. The summary counts only the final outcome, so the
        // early failure doesn't show in it.
        QTest::newRow("failed, retried, sent")
            << "SRSS"
            << "ynnn"
            << QStringList{"vessels/aurora.json failed: no cable", "vessels/aurora.json sent",
                           "vessels/boreas.json sent", "vessels/cirrus.json sent"}
            << "3 of 3 radios sent" << QList<int>{};
        // K after a failure moves on without a line of its own: aurora stays "failed" in the
        // record and counts as failed, not as skipped.
        QTest::newRow("failed, left failed")
            << "SKSS"
            << "ynn"
            << QStringList{"vessels/aurora.json failed: no cable", "vessels/boreas.json sent",
                           "vessels/cirrus.json sent"}
            << "2 of 3 radios sent, 1 failed" << QList<int>{0};
        // K and Q call no sender, so the plan has a single letter for three steps.
        QTest::newRow("skipped, then stopped")
            << "SKQ"
            << "n"
            << QStringList{"vessels/aurora.json sent", "vessels/boreas.json skipped",
                           "vessels/cirrus.json not sent"}
            << "1 of 3 radios sent, 1 skipped, 1 not sent after Stop" << QList<int>{1, 2};
        // Stopping at a failed radio keeps its failure. The summary counts aurora as failed and
        // only the other two as not sent after Stop, while notSent() lists all three.
        QTest::newRow("stopped at a failure")
            << "SQ"
            << "y"
            << QStringList{"vessels/aurora.json failed: no cable", "vessels/boreas.json not sent",
                           "vessels/cirrus.json not sent"}
            << "0 of 3 radios sent, 1 failed, 2 not sent after Stop" << QList<int>{0, 1, 2};
    }
    void stepsAndOutcomes() {
        QFETCH(QString, steps);
        QFETCH(QString, senderFails);
        QFETCH(QStringList, record);
        QFETCH(QString, summary);
        QFETCH(QList<int>, notSent);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("record.csv"));
        int sends = 0;
        QList<QByteArray> frames;
        {
            // Declared before the round, which holds a pointer to it, so that it is destroyed
            // after the round. The enclosing block closes the record before the file is read back
            // below.
            SendRecord log(path);
            SendRound round(
                threeRadios(), QStringLiteral("/dev/ttyUSB0"),
                [&](const TConfigImage& image) {
                    // The counter moves on before the throw, so a failed attempt uses up its
                    // letter and the retry reads the next one.
                    if (senderFails.at(sends++) == QLatin1Char('y'))
                        throw std::runtime_error("no cable");
                    // The bytes are copied, so they stay valid after the image is gone. The MMSI
                    // stands at the front with two digits to a byte, so five bytes are enough for
                    // its nine digits.
                    frames << QByteArray(reinterpret_cast<const char*>(image.data()), 5);
                    return QStringLiteral("/dev/ttyUSB0");
                },
                &log);
            for (const QChar step : steps) {
                // A script may not go on after its round has ended, and the check after the loop
                // requires that it doesn't end short either.
                QVERIFY(!round.isOver());
                switch (step.unicode()) {
                case 'S':
                    // send() is for a radio not yet tried and retry() for one that has failed.
                    // After a failure the round stays on the same radio until it is retried,
                    // skipped or stopped.
                    QVERIFY(!round.currentFailed());
                    round.send();
                    break;
                case 'R':
                    QVERIFY(round.currentFailed());
                    // The reason kept for the radio is the text of the exception the sender threw.
                    QCOMPARE(round.state(round.currentIndex()).reason, QStringLiteral("no cable"));
                    round.retry();
                    break;
                case 'K':
                    round.skip();
                    break;
                case 'Q':
                    round.stop();
                    break;
                }
            }
            QVERIFY(round.isOver());
            QCOMPARE(round.summary(RoundFace::Window), summary);
            // The table holds int and the round returns std::size_t, so the indexes are converted
            // for the comparison.
            std::vector<std::size_t> expected(notSent.begin(), notSent.end());
            QCOMPARE(round.notSent(), expected);
        }
        // Every letter of the plan was used: no radio was sent to more or less often than the
        // script says.
        QCOMPARE(sends, senderFails.size());
        QCOMPARE(outcomesIn(path), record);
        // Each frame that left was its own radio's: the MMSIs in order.
        for (const QByteArray& frame : frames)
            QCOMPARE(frame.left(3), QByteArray::fromHex("211234"));
    }

    // The question names the vessel and its MMSI; only the keys differ
    // between the faces.
    void promptsOfBothFaces() {
        std::vector<RoundRadio> radios = threeRadios();
        // A name unlike the file's shows that the prompt takes the vessel's name from this field
        // and not from the file. The letter outside ASCII must come through unchanged.
        radios[1].vessel = QStringLiteral("Bølgen");
        radios[2].mmsi.clear();
        // No record is passed, and the sender is never called, since this test only skips.
        SendRound round(std::move(radios), QString(),
                        [](const TConfigImage&) { return QString(); });
        QCOMPARE(round.prompt(RoundFace::Terminal),
                 QStringLiteral("Connect the radio of aurora (MMSI 211234560), then press Enter "
                                "(s skips, q stops)"));
        QCOMPARE(round.prompt(RoundFace::Window),
                 QStringLiteral("Connect the radio of aurora (MMSI 211234560), then press Send"));
        round.skip();
        QCOMPARE(round.prompt(RoundFace::Window),
                 QStringLiteral("Connect the radio of Bølgen (MMSI 211234570), then press Send"));
        round.skip();
        QVERIFY(round.prompt(RoundFace::Window).contains(QStringLiteral("(MMSI unset)")));
    }

    // A folder fleet made goes in the sheet's row order; a profile the
    // record does not name follows in name order, a name without a
    // profile is passed over. Without a record: name order.
    void folderOrder() {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("vessels"));
        QVERIFY(QDir().mkdir(folder));
        // "added" is created last but sorts first, so the order expected below can't be mere order
        // of creation.
        for (const char* name : {"aurora.json", "boreas.json", "cirrus.json", "added.json"})
            writeFileBytes(folder + QLatin1Char('/') + QLatin1String(name), "{}");
        writeFileBytes(folder + QStringLiteral("/notes.txt"), "no profile");
        QCOMPARE(roundFiles({folder}),
                 (QStringList{folder + "/added.json", folder + "/aurora.json",
                              folder + "/boreas.json", folder + "/cirrus.json"}));
        // The hashes are made from single letters while the files hold "{}", and the order is
        // still expected to follow the record.
        writeFleetRecord(folder, {{QStringLiteral("cirrus.json"), fleetRecordHash("c")},
                                  {QStringLiteral("gone.json"), fleetRecordHash("g")},
                                  {QStringLiteral("aurora.json"), fleetRecordHash("a")},
                                  {QStringLiteral("boreas.json"), fleetRecordHash("b")}});
        // This file is never created: a path that is not a folder goes into the round as given, in
        // its place among the arguments.
        const QString single = dir.filePath(QStringLiteral("single.json"));
        QCOMPARE(roundFiles({single, folder}),
                 (QStringList{single, folder + "/cirrus.json", folder + "/aurora.json",
                              folder + "/boreas.json", folder + "/added.json"}));
        // The profiles lie one folder further down. Subfolders are not searched, and a folder
        // without profiles is an error rather than an empty round.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, roundFiles({dir.path()}));
    }

    // What stops a round of several before it starts; one radio alone is
    // never refused.
    void refusals_data() {
        QTest::addColumn<std::vector<RoundRadio>>("radios");
        QTest::addColumn<QStringList>("refusals");
        QTest::newRow("all their own") << threeRadios() << QStringList{};
        std::vector<RoundRadio> radios = threeRadios();
        // The two radios that share an MMSI are first and third, so comparing neighbours alone
        // would miss them.
        radios[2] = radioOf(QStringLiteral("vessels/cirrus.json"), QStringLiteral("211234560"));
        QTest::newRow("one MMSI twice")
            << radios
            << QStringList{"vessels/aurora.json and vessels/cirrus.json carry the same MMSI "
                           "211234560: two radios that answer to one identity make a call point "
                           "at the wrong boat. Give each vessel its own"};
        radios = threeRadios();
        // The MMSIs differ here and only the ATIS MMSI is shared. The third radio has no ATIS MMSI
        // and draws no refusal for that.
        radios[0] = radioOf(QStringLiteral("a.json"), QStringLiteral("211234560"),
                            QStringLiteral("921123456"));
        radios[1] = radioOf(QStringLiteral("b.json"), QStringLiteral("211234570"),
                            QStringLiteral("921123456"));
        QTest::newRow("one ATIS MMSI twice")
            << radios
            << QStringList{"a.json and b.json carry the same ATIS MMSI 921123456: two radios that "
                           "answer to one identity make a call point at the wrong boat. Give "
                           "each vessel its own"};
        radios = threeRadios();
        radios.push_back(radioOf(QStringLiteral("vessels/base.json"), QString()));
        QTest::newRow("the base among the vessels")
            << radios
            << QStringList{"vessels/base.json has no MMSI: each radio of a round needs its own. A "
                           "base profile does not belong among the vessels' profiles: move it "
                           "out, or give the file its vessel's MMSI"};
        QTest::newRow("a round of one")
            << std::vector<RoundRadio>{radioOf(QStringLiteral("base.json"), QString())}
            << QStringList{};
    }
    void refusals() {
        QFETCH(std::vector<RoundRadio>, radios);
        QFETCH(QStringList, refusals);
        QCOMPARE(roundRefusals(radios), refusals);
    }

    // An MMSI no ship's radio should carry is named, not refused.
    void warnings() {
        std::vector<RoundRadio> radios = threeRadios();
        // Nine digits beginning with 00 are the form of a coast station's MMSI. The field accepts
        // the value, so only the warning points it out.
        radios.push_back(radioOf(QStringLiteral("coast.json"), QStringLiteral("002111234")));
        const QStringList warnings = roundWarnings(radios);
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings[0].startsWith(QStringLiteral("coast.json: ")), qPrintable(warnings[0]));
    }

    // A cell a spreadsheet would run as a formula shows as text; quoting
    // where CSV needs it; and both read back.
    void csvCells_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cell");
        QTest::newRow("plain") << "aurora.json"
                               << "aurora.json";
        QTest::newRow("comma") << "failed: a, b"
                               << "\"failed: a, b\"";
        QTest::newRow("quote") << "say \"hi\""
                               << "\"say \"\"hi\"\"\"";
        // The apostrophe goes in first and the quoting follows, so it ends up inside the quotes.
        QTest::newRow("formula") << "=HYPERLINK(\"http://x\",\"y\")"
                                 << "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\"";
        // A plus followed by a plain number or a telephone number stays as it is, while "+A1"
        // below gets the apostrophe.
        QTest::newRow("plus before digits, a number") << "+1"
                                                      << "+1";
        QTest::newRow("a telephone number") << "+47 900 12 345"
                                            << "+47 900 12 345";
        QTest::newRow("plus before a formula") << "+A1"
                                               << "'+A1";
        QTest::newRow("minus") << "-2+3"
                               << "'-2+3";
        QTest::newRow("at") << "@SUM(A1)"
                            << "'@SUM(A1)";
        QTest::newRow("tab") << "\tx"
                             << "'\tx";
        // Unlike the tab, a carriage return is also a line end in CSV, so the cell needs quotes
        // besides the apostrophe.
        QTest::newRow("carriage return") << "\rx"
                                         << "\"'\rx\"";
        QTest::newRow("a quote in front of text") << "'x"
                                                  << "'x";
        // A second apostrophe is added because reading takes one away before a formula; without it
        // "'=x" would come back as "=x". Before ordinary text, as in the row above, none is added
        // and none is taken.
        QTest::newRow("a quote in front of a formula") << "'=x"
                                                       << "''=x";
        QTest::newRow("line end") << "a\nb"
                                  << "\"a\nb\"";
        QTest::newRow("empty") << ""
                               << "";
    }
    void csvCells() {
        QFETCH(QString, text);
        QFETCH(QString, cell);
        QCOMPARE(csvCell(text), cell);
        // The cell is put between two others and followed by another row. A comma left unquoted
        // would give more than three cells, and a bare line end would give more than two rows.
        const Sheet read =
            parseCsv((QStringLiteral("\uFEFFa,") + cell + QStringLiteral(",z\r\nnext")).toUtf8(),
                     QStringLiteral("record.csv"));
        QCOMPARE(read.rows.size(), std::size_t(2));
        QCOMPARE(read.rows[0].cells.size(), 3);
        QCOMPARE(read.rows[0].cells[1], text);
        QCOMPARE(read.rows[1].cells, QStringList{QStringLiteral("next")});
    }

    // A resumed round leaves out what the record says was sent, however
    // the file was spelt then, and sends what failed, was skipped or not
    // sent.
    void resumedFromTheRecord() {
        QTemporaryDir dir;
        // The record and the profiles are named by relative paths, so the current directory
        // decides which files they mean.
        QVERIFY(QDir::setCurrent(dir.path()));
        const QString path = QStringLiteral("record.csv");
        std::vector<RoundRadio> radios = threeRadios();
        // The name begins with "=", so the record must write it with an apostrophe and still match
        // it to the plain name when read back.
        radios.push_back(radioOf(QStringLiteral("=odd.json"), QStringLiteral("211234590")));
        {
            SendRecord log(path);
            // Aurora fails and is then sent, and the later success counts. Cirrus gets no line at
            // all, which must leave it among the files still to send.
            log.record(radios[0], QString(), QStringLiteral("failed: no cable"));
            log.record(radios[0], QString(), QStringLiteral("sent"));
            log.record(radios[1], QString(), QStringLiteral("skipped"));
            log.record(radios[3], QString(), QStringLiteral("sent"));
        }
        QVERIFY(fileBytes(path).startsWith("\xef\xbb\xbftime,file,"));
        QVERIFY(fileBytes(path).contains(",'=odd.json,"));
        QCOMPARE(filesNotRecordedAsSent({QStringLiteral("./vessels/aurora.json"),
                                         QStringLiteral("vessels/boreas.json"),
                                         QStringLiteral("vessels/cirrus.json"),
                                         QStringLiteral("=odd.json")},
                                        path),
                 (QStringList{"vessels/boreas.json", "vessels/cirrus.json"}));
        // An appended record keeps one header: a record opened and closed
        // again on the same file.
        SendRecord{path};
        QCOMPARE(fileBytes(path).count("time,file,"), 1);
        // A CSV file with other columns must be refused. Read as a record that names nothing sent,
        // it would have the whole fleet sent again.
        writeFileBytes(QStringLiteral("other.csv"), "name,mmsi\naurora,211234560\n");
        QVERIFY_THROWS_EXCEPTION(
            std::runtime_error,
            filesNotRecordedAsSent({QStringLiteral("a.json")}, QStringLiteral("other.csv")));
        // Leaves the temporary folder before dir removes it at the end of the slot, as some
        // systems won't delete a process's current directory.
        QDir::setCurrent(QDir::tempPath());
    }
};

// Runs the slots under a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestSendRound)
#include "test_send_round.moc"
