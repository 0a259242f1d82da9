// SPDX-License-Identifier: GPL-3.0-or-later
// The making of a fleet as a library: every problem of every row found in
// one plan, in words and by kind; each vessel's state from the folder and
// its record; one write that refuses what the plan refuses.

#include "fleet_making.h"

#include "profile.h"
#include "profile_fields.h"
#include "test_files.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The plain default image as a base that holds no identity of its own: a good sheet planned on it
// gives no problem at all.
SettingsDocument baseDocument() {
    return SettingsDocument{DefaultImage, SettingsForm::Profile, {}};
}

Sheet sheetOf(const QByteArray& bytes) {
    return parseSheet(bytes, QStringLiteral("sheet.csv"));
}

// kind@line:column for each problem, the refusals marked with !.
QString problemsOf(const FleetPlan& plan) {
    // Problems are joined in the plan's own order, so a comparison with this text checks their
    // order and number as well as their kinds. A plan without problems gives an empty string.
    QStringList found;
    for (const FleetProblem& problem : plan.problems)
        found << QStringLiteral("%1%2@%3:%4")
                     .arg(problem.refuses() ? QStringLiteral("!") : QString())
                     .arg(static_cast<int>(problem.kind))
                     .arg(problem.line)
                     .arg(problem.column);
    return found.join(QLatin1Char(' '));
}

using Kind = FleetProblem::Kind;
// Builds the expected side of that comparison, so its format has to stay the same as the one in
// problemsOf. An empty column stands for a problem of a whole row or file; pass false for a
// warning, which leaves out the !.
QString code(Kind kind, int line, const char* column, bool refuses = true) {
    return QStringLiteral("%1%2@%3:%4")
        .arg(refuses ? QStringLiteral("!") : QString())
        .arg(static_cast<int>(kind))
        .arg(line)
        .arg(QLatin1String(column));
}
} // namespace

class TestFleetMaking : public QObject {
    Q_OBJECT
private slots:
    // Every row's problems, not only the first: what a window marks.
    void everyProblemOfEveryRow_data() {
        QTest::addColumn<QByteArray>("sheet");
        QTest::addColumn<QString>("problems");
        // Counts the vessels planned, not the rows: a row can be refused and still make a vessel,
        // or make none.
        QTest::addColumn<int>("vessels");
        QTest::newRow("a good sheet")
            << QByteArray("name,mmsi\naurora,211234560\nboreas,211234570\n") << QString() << 2;
        // Row a has two bad cells and both are reported, in column order. 157000 is accepted,
        // 170000 and 157010 are not, so only row b makes a vessel.
        QTest::newRow("bad cells in two rows, two in one")
            << QByteArray("name,mmsi,channel.7\na,2.11E+08,170000\nb,211234570,157000\n"
                          "c,211234580,157010\n")
            << QStringList{code(Kind::BadCell, 2, "mmsi"), code(Kind::BadCell, 2, "channel.7"),
                           code(Kind::BadCell, 4, "channel.7")}
                   .join(QLatin1Char(' '))
            << 1;
        QTest::newRow("one MMSI three times, one ATIS twice")
            << QByteArray("name,mmsi,atis-mmsi\na,211234560,921234560\nb,211234560,\n"
                          "c,211234560,921234560\n")
            << QStringList{code(Kind::SharedIdentity, 3, "mmsi"),
                           code(Kind::SharedIdentity, 4, "mmsi"),
                           code(Kind::SharedIdentity, 4, "atis-mmsi")}
                   .join(QLatin1Char(' '))
            << 3;
        // None of these carries a !, so the plan has no refusal and the write check at the end of
        // the test is passed over.
        QTest::newRow("warnings: not a ship station, a MID not allocated, no MMSI")
            << QByteArray("name,mmsi\na,002111234\nb,200123456\nc,\n")
            << QStringList{code(Kind::NotShipStation, 2, "mmsi", false),
                           code(Kind::MidNotAllocated, 3, "mmsi", false),
                           code(Kind::NoMmsi, 4, "mmsi", false)}
                   .join(QLatin1Char(' '))
            << 3;
        QTest::newRow("bad rows: no name, a name twice, too many cells")
            << QByteArray("name,mmsi\n,211234560\nA,211234570\na,211234580\nb,211234590,x\n")
            << QStringList{code(Kind::BadRow, 2, "name"), code(Kind::BadRow, 4, "name"),
                           code(Kind::BadRow, 5, "")}
                   .join(QLatin1Char(' '))
            << 1;
    }
    void everyProblemOfEveryRow() {
        QFETCH(QByteArray, sheet);
        QFETCH(QString, problems);
        QFETCH(int, vessels);
        QTemporaryDir dir;
        const FleetPlan plan = planFleet(baseDocument(), sheetOf(sheet), dir.path());
        QCOMPARE(problemsOf(plan), problems);
        QCOMPARE(static_cast<int>(plan.vessels.size()), vessels);
        for (const FleetProblem& problem : plan.problems)
            QVERIFY2(
                problem.message.startsWith(QStringLiteral("sheet.csv, line %1").arg(problem.line)),
                qPrintable(problem.message));
        // A plan with a refusal writes nothing.
        if (plan.firstRefusal()) {
            // The throw has to come before the first file is made, since the folder started out
            // empty and must still be so.
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, writeFleet(plan));
            QVERIFY(QDir(dir.path()).isEmpty());
        }
    }

    // The base is every vessel's: an identity in it is refused before any
    // row.
    void baseWithAnIdentity() {
        SettingsDocument base = baseDocument();
        // A result that tests false means the value was taken, hence the negation.
        QVERIFY(
            !applyFieldValue(base.image, QStringLiteral("atis-mmsi"), QStringLiteral("921000000")));
        QTemporaryDir dir;
        const FleetPlan plan = planFleet(base, sheetOf("name,mmsi\na,1\n"), dir.path(),
                                         {QStringLiteral("base.json"), {}});
        QCOMPARE(plan.problems.front().kind, Kind::BaseIdentity);
        // No row is at fault, so the row is -1, and the message opens with the base's name instead
        // of a sheet line.
        QCOMPARE(plan.problems.front().row, -1);
        QVERIFY(plan.problems.front().message.startsWith(
            QStringLiteral("base.json holds the ATIS identity 921000000, but the base is shared "
                           "by every vessel")));
    }

    // A base changed since fleet wrote a profile is no hand edit: a
    // profile that differs from the sheet's only there is fleet's own (here
    // laid out again by hand, its settings untouched), and one with a hand
    // edit as well names only the edit's field.
    void aBaseChangeIsNoHandEdit() {
        QTemporaryDir dir;
        const Sheet sheet = sheetOf("name,mmsi\naurora,211234560\nboreas,211234570\n");
        QCOMPARE(writeFleet(planFleet(baseDocument(), sheet, dir.path())).written, 2u);
        const QString aurora = dir.filePath(QStringLiteral("aurora.json"));
        const QString boreas = dir.filePath(QStringLiteral("boreas.json"));
        QByteArray spaced = fileBytes(aurora);
        // Doubled line ends change the file's hash but not its settings, so the hash in the record
        // alone can't show that this profile is still fleet's.
        spaced.replace("\n", "\n\n");
        writeFileBytes(aurora, spaced);
        QByteArray edited = fileBytes(boreas);
        edited.replace("211234570", "211234571");
        writeFileBytes(boreas, edited);
        SettingsDocument base = baseDocument();
        const QString channel = QStringLiteral("channel.5"), band = QStringLiteral("band");
        QVERIFY(!applyFieldValue(base.image, channel, QStringLiteral("157000")));
        QVERIFY(!applyFieldValue(base.image, band, QStringLiteral("UK")));

        const FleetPlan plan = planFleet(base, sheet, dir.path());
        QCOMPARE(plan.vessels.at(0).state, VesselState::AsWritten);
        QCOMPARE(plan.vessels.at(1).state, VesselState::ChangedByHand);
        // The fields are not in the order they were set above: channel.5 was changed first, band
        // is listed first.
        QCOMPARE(plan.vessels.at(1).baseChanges,
                 (QStringList{QStringLiteral("band"), QStringLiteral("channel.5")}));
        QCOMPARE(handChangeText(plan.vessels.at(1)),
                 QStringLiteral("boreas.json was changed since fleet wrote it: mmsi 211234571 in "
                                "the file, 211234570 from the sheet (band, channel.5 differ only "
                                "by the base's change since, no hand edit: to keep the edit, put "
                                "only mmsi into the row)"));
        QCOMPARE(problemsOf(plan), code(Kind::ChangedByHand, 3, ""));
    }

    // New, as written, changed by hand; and a folder from before the record.
    void vesselStatesFromTheRecord() {
        QTemporaryDir dir;
        const Sheet sheet = sheetOf("name,mmsi\naurora,211234560\nboreas,211234570\n");
        FleetPlan plan = planFleet(baseDocument(), sheet, dir.path());
        QCOMPARE(plan.vessels.at(0).state, VesselState::New);
        const FleetWriteOutcome outcome = writeFleet(plan);
        QCOMPARE(outcome.written, 2u);
        QCOMPARE(readFleetRecord(dir.path()).record.size(), 2u);
        QCOMPARE(fileBytes(dir.filePath(QStringLiteral("aurora.json"))), plan.vessels.at(0).bytes);

        plan = planFleet(baseDocument(), sheet, dir.path());
        QCOMPARE(plan.vessels.at(0).state, VesselState::AsWritten);
        QVERIFY(!plan.vessels.at(0).changes());

        QByteArray edited = plan.vessels.at(1).bytes;
        edited.replace("211234570", "211234571");
        writeFileBytes(dir.filePath(QStringLiteral("boreas.json")), edited);
        plan = planFleet(baseDocument(), sheet, dir.path());
        QCOMPARE(plan.vessels.at(1).state, VesselState::ChangedByHand);
        QCOMPARE(problemsOf(plan), code(Kind::ChangedByHand, 3, ""));
        QCOMPARE(plan.changedByHand().size(), 1u);
        QCOMPARE(handChangeText(*plan.changedByHand().front()),
                 QStringLiteral("boreas.json was changed since fleet wrote it: mmsi 211234571 in "
                                "the file, 211234570 from the sheet"));
        // The same plan is refused by default and let through when hand changes are set aside with
        // true.
        QVERIFY(plan.firstRefusal());
        QVERIFY(!plan.firstRefusal(true));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, writeFleet(plan));
        QCOMPARE(fileBytes(dir.filePath(QStringLiteral("boreas.json"))), edited);
        // One, not two: aurora already holds what the sheet makes, so only boreas is written.
        QCOMPARE(writeFleet(plan, FleetOverride::Force).written, 1u);
        QCOMPARE(fileBytes(dir.filePath(QStringLiteral("boreas.json"))), plan.vessels.at(1).bytes);

        // Without a record a profile that would change may hold a hand
        // edit: kept unless adopted or overwritten. With a record, a file
        // fleet never wrote is kept.
        QVERIFY(QFile::remove(fleetRecordPath(dir.path())));
        // The forced write replaced the edit, so it is put back before planning without a record.
        writeFileBytes(dir.filePath(QStringLiteral("boreas.json")), edited);
        plan = planFleet(baseDocument(), sheet, dir.path());
        QCOMPARE(plan.vessels.at(0).state, VesselState::Unrecorded);
        QCOMPARE(plan.vessels.at(1).state, VesselState::Unrecorded);
        QCOMPARE(problemsOf(plan), code(Kind::RecordFault, 0, ""));
        QVERIFY(!plan.firstRefusal(true));
        // Both vessels are unrecorded, but only boreas differs from what its row makes.
        QCOMPARE(plan.unrecordedChanges().size(), 1u);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, writeFleet(plan));
        // Adopting takes both files into the record as they stand and leaves their bytes alone.
        QCOMPARE(writeFleet(plan, FleetOverride::Adopt).adopted, 2u);
        QCOMPARE(fileBytes(dir.filePath(QStringLiteral("boreas.json"))), edited);
        plan = planFleet(baseDocument(), sheet, dir.path());
        // As written means here that the file matches the record, not the sheet: it still has
        // 211234571 where the row has 211234570.
        QCOMPARE(plan.vessels.at(1).state, VesselState::AsWritten);
        QVERIFY(!plan.firstRefusal());
        // This record is sound but doesn't list boreas.json, so the same file that was unrecorded
        // without a record now counts as changed by hand and is refused.
        writeFleetRecord(dir.path(), {{QStringLiteral("other.json"), fleetRecordHash("o")}});
        plan = planFleet(baseDocument(), sheet, dir.path());
        QCOMPARE(plan.vessels.at(1).state, VesselState::ChangedByHand);
        QVERIFY(plan.firstRefusal());
    }
};

// Runs the slots under a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestFleetMaking)
#include "test_fleet_making.moc"
