// SPDX-License-Identifier: GPL-3.0-or-later
// The planner a fleet window edits through: after every edit, and after the
// folder changed, its plan is the one planFleet makes of the same sheet,
// base and folder, problem for problem and vessel for vessel.

#include "fleet_planner.h"

#include "profile.h"
#include "profile_fields.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {
SettingsDocument baseDocument() {
    return SettingsDocument{DefaultImage, SettingsForm::Profile, {}};
}

// Everything a plan says, one line a fact.
QStringList planText(const FleetPlan& plan) {
    QStringList lines;
    lines << QStringLiteral("header %1").arg(plan.header.columns.size());
    for (const FleetProblem& p : plan.problems)
        lines << QStringLiteral("problem %1 row %2 line %3 [%4] [%5] %6")
                     .arg(static_cast<int>(p.kind))
                     .arg(p.row)
                     .arg(p.line)
                     .arg(p.column, p.value, p.message);
    for (const FleetVessel& v : plan.vessels)
        lines << QStringLiteral("vessel %1 %2 %3 row %4 line %5 state %6 made %7 now %8 %9")
                     .arg(v.name, v.fileName, v.path)
                     .arg(v.row)
                     .arg(v.line)
                     .arg(static_cast<int>(v.state))
                     .arg(QString::fromLatin1(fleetRecordHash(v.bytes)),
                          v.current ? QString::fromLatin1(fleetRecordHash(*v.current))
                                    : QStringLiteral("none"),
                          v.sha256.isEmpty()                     ? QStringLiteral("unhashed")
                          : v.sha256 == fleetRecordHash(v.bytes) ? QStringLiteral("hashed")
                                                                 : QStringLiteral("wrong hash"));
    lines << QStringLiteral("without a row: ") + plan.filesWithoutRow.join(QLatin1Char(' '));
    lines << QStringLiteral("record: %1 %2").arg(plan.record.reason).arg(plan.record.record.size());
    return lines;
}

void setCell(Sheet& sheet, std::size_t row, qsizetype column, const QString& value) {
    QStringList& cells = sheet.rows[row].cells;
    while (cells.size() <= column)
        cells << QString();
    cells[column] = value;
}
} // namespace

class TestFleetPlanner : public QObject {
    Q_OBJECT
private slots:
    // A series of edits that move names and identities between rows,
    // refuse and mend cells, add and remove rows and a column and change
    // the base, over a folder with profiles as written, changed by hand,
    // and without a row: after each, the plan is planFleet's.
    void editsPlanAsTheWholeSheet() {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("vessels"));
        Sheet sheet = parseSheet("name,mmsi,atis-mmsi,channel.7\n"
                                 "aurora,211234560,921234560,\n"
                                 "boreas,211234570,,157000\n"
                                 "\n"
                                 "castor,211234580,921234580,\n"
                                 "delta,211234590,,\n"
                                 "gone,211234600,,\n",
                                 QStringLiteral("sheet.csv"));
        SettingsDocument base = baseDocument();
        QVERIFY(writeFleet(planFleet(base, sheet, folder)).written == 5);
        QByteArray edited = fileBytes(QDir(folder).filePath(QStringLiteral("castor.json")));
        edited.replace("211234580", "211234581");
        writeFileBytes(QDir(folder).filePath(QStringLiteral("castor.json")), edited);

        FleetPlanner planner(base, sheet, folder, {});
        const auto check = [&](const char* step) {
            const QStringList full = planText(planFleet(base, sheet, folder));
            const QStringList incremental = planText(planner.plan());
            if (incremental != full)
                for (qsizetype i = 0; i < std::max(full.size(), incremental.size()); ++i)
                    QVERIFY2(incremental.value(i) == full.value(i),
                             qPrintable(QStringLiteral("%1: planner \"%2\", planFleet \"%3\"")
                                            .arg(QLatin1String(step), incremental.value(i),
                                                 full.value(i))));
        };
        const auto edit = [&](std::size_t row, qsizetype column, const char* value) {
            setCell(sheet, row, column, QString::fromUtf8(value));
            planner.rowChanged(static_cast<int>(row));
        };
        check("as read");

        const std::vector<std::pair<const char*, std::function<void()>>> steps = {
            {"a name that another row has, in another case", [&] { edit(2, 0, "AURORA"); }},
            {"the first of the two renamed: the second is free", [&] { edit(1, 0, "erebus"); }},
            {"an MMSI that a later row has", [&] { edit(5, 1, "211234570"); }},
            {"an MMSI that an earlier row has: the problem moves",
             [&] { edit(2, 1, "211234590"); }},
            {"the earlier holder changes: the identity is one row's",
             [&] { edit(5, 1, "211234610"); }},
            {"an ATIS identity three rows share",
             [&] {
                 edit(2, 2, "921234560");
                 edit(5, 2, "921234560");
             }},
            {"a refused cell, which makes no vessel", [&] { edit(1, 3, "170000"); }},
            {"the refused cell mended", [&] { edit(1, 3, "157025"); }},
            {"a name emptied", [&] { edit(4, 0, ""); }},
            {"a blank row filled", [&] { edit(3, 0, "castor"); }},
            {"a row added with a name already there",
             [&] {
                 SheetRow added;
                 added.line = sheet.rows.back().line + 1;
                 added.cells = {QStringLiteral("delta"), QStringLiteral("211234620")};
                 sheet.rows.push_back(added);
                 planner.rowInserted(static_cast<int>(sheet.rows.size()) - 1);
             }},
            {"the first row of that name removed",
             [&] {
                 sheet.rows.erase(sheet.rows.begin() + 5);
                 planner.rowRemoved(5);
             }},
            {"the profile changed by hand made by the sheet", [&] { edit(3, 1, "211234581"); }},
            {"a column added",
             [&] {
                 for (SheetRow& row : sheet.rows)
                     while (row.cells.size() < 4)
                         row.cells << QString();
                 sheet.rows.front().cells << QStringLiteral("notes");
                 planner.headerChanged();
                 edit(1, 4, "a note");
             }},
            {"another base",
             [&] {
                 QVERIFY(!applyFieldValue(base.image, QStringLiteral("channel.7"),
                                          QStringLiteral("156025")));
                 planner.setBase(base);
             }},
        };
        for (const auto& [name, step] : steps) {
            step();
            check(name);
            if (QTest::currentTestFailed())
                return;
        }
    }

    // The folder changes under the planner: a profile edited by hand (its
    // size the same), one removed, a new record. Looked at again, the plan
    // is planFleet's; profiles are read again only where they changed.
    void folderReadAgain() {
        QTemporaryDir dir;
        const Sheet sheet = parseSheet("name,mmsi\naurora,211234560\nboreas,211234570\n",
                                       QStringLiteral("sheet.csv"));
        const SettingsDocument base = baseDocument();
        writeFleet(planFleet(base, sheet, dir.path()));
        FleetPlanner planner(base, sheet, dir.path(), {});
        QCOMPARE(planner.vessel(1)->state, VesselState::AsWritten);

        const QString aurora = dir.filePath(QStringLiteral("aurora.json"));
        QByteArray edited = fileBytes(aurora);
        edited.replace("211234560", "211234569");
        writeFileBytes(aurora, edited);
        QVERIFY(QFile::remove(dir.filePath(QStringLiteral("boreas.json"))));
        // Until the folder is looked at again, the planner keeps what it
        // saw of the rows it planned.
        QCOMPARE(planner.vessel(1)->state, VesselState::AsWritten);
        planner.readFolderAgain();
        QCOMPARE(planner.vessel(1)->state, VesselState::ChangedByHand);
        QCOMPARE(planner.vessel(2)->state, VesselState::New);
        QCOMPARE(planText(planner.plan()), planText(planFleet(base, sheet, dir.path())));

        writeFleetRecord(dir.path(), {});
        planner.readFolderAgain();
        QCOMPARE(planText(planner.plan()), planText(planFleet(base, sheet, dir.path())));
    }

    // A plan of hundreds of rows makes and reads their profiles on several
    // threads: still planFleet's plan, hand edits and duplicates in place.
    void manyRowsAtOnce() {
        QTemporaryDir dir;
        const auto sheetOf = [](int distinct) {
            QByteArray text = "name,mmsi\n";
            for (int i = 0; i < 600; ++i)
                text +=
                    QStringLiteral("v%1,%2\n").arg(i).arg(211000000 + 10 * (i % distinct)).toUtf8();
            return parseSheet(text, QStringLiteral("sheet.csv"));
        };
        const SettingsDocument base = baseDocument();
        writeFleet(planFleet(base, sheetOf(600), dir.path()));
        // The last ten rows take the MMSIs of the first ten.
        const Sheet sheet = sheetOf(590);
        for (const char* name : {"v7.json", "v300.json", "v599.json"}) {
            const QString path = dir.filePath(QLatin1String(name));
            writeFileBytes(path, fileBytes(path).replace("\"High\"", "\"Low\""));
        }
        FleetPlanner planner(base, sheet, dir.path(), {});
        const FleetPlan plan = planner.plan();
        QCOMPARE(planText(plan), planText(planFleet(base, sheet, dir.path())));
        QCOMPARE(plan.changedByHand().size(), 3u);
    }

    // A profile the folder cannot give (a folder of its name) is no
    // profile, as for planFleet; one that cannot be read stops the plan
    // with planFleet's error, and is named at its row.
    void profileThatIsNoFile() {
        QTemporaryDir dir;
        const Sheet sheet =
            parseSheet("name,mmsi\naurora,211234560\n", QStringLiteral("sheet.csv"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("aurora.json")));
        FleetPlanner planner(baseDocument(), sheet, dir.path(), {});
        QCOMPARE(planText(planner.plan()), planText(planFleet(baseDocument(), sheet, dir.path())));
        QVERIFY(planner.readProblem(1).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFleetPlanner)
#include "test_fleet_planner.moc"
