// SPDX-License-Identifier: GPL-3.0-or-later
#include "fleet_making.h"

#include "fleet_planning.h"

#include "mmsi_identity.h"
#include "profile.h"
#include "profile_fields.h"
#include "settings_lock.h"
#include "strict_json.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace {
const QString MmsiKey = QStringLiteral("mmsi");
const QString AtisKey = QStringLiteral("atis-mmsi");

// The heading of the column of key; empty when the sheet has none.
QString headingOf(const SheetHeader& header, const QString& key) {
    for (const SheetColumn& column : header.columns)
        if (column.role != SheetColumn::Role::Ignored && column.key == key)
            return column.heading;
    return {};
}

QString cellMessage(const QString& sheet, int line, const QString& column, const QString& value,
                    const QString& problem) {
    return sheetPlace(sheet, line, column) +
           (value.isEmpty() ? QString() : QStringLiteral(": \"%1\"").arg(shownText(value))) +
           QStringLiteral(": ") + problem;
}

// Whether the file at path is the source (its info made once for a plan).
bool sameFile(const QString& path, const QString& sourcePath, const QFileInfo& source) {
    if (path.isEmpty() || sourcePath.isEmpty())
        return false;
    // The canonical paths, compared in the case the system's names keep;
    // files of two sizes are two files, told apart without resolving either.
    const QFileInfo first(path);
    return first.exists() && source.exists() && first.size() == source.size() && first == source;
}

} // namespace

FleetSourceFiles::FleetSourceFiles(const FleetSources& sources)
    : paths(sources), base(sources.basePath), sheet(sources.sheetPath) {}

// The base's identities: the base is every vessel's, so an identity in it
// would be every vessel's whose cell is empty.
void checkFleetBase(const SettingsDocument& base, const FleetSources& sources,
                    std::vector<FleetProblem>& problems) {
    const QString name = sources.basePath.isEmpty() ? QStringLiteral("the base") : sources.basePath;
    for (const QString& key : {MmsiKey, AtisKey}) {
        const QString value = fieldValueText(base.image, key);
        if (value.isEmpty())
            continue;
        problems.push_back(
            {FleetProblem::Kind::BaseIdentity, -1, 0, key, value,
             QStringLiteral("%1 holds the %2 %3, but the base is shared by every vessel: each "
                            "vessel whose cell is empty would carry it. Unset %4 in the base "
                            "and give each vessel its own in the sheet")
                 .arg(name,
                      key == MmsiKey ? QStringLiteral("MMSI") : QStringLiteral("ATIS identity"),
                      shownText(value), key)});
    }
}

std::optional<FleetVessel> planFleetRow(const SettingsDocument& base, const Sheet& sheet,
                                        const SheetHeader& header, int r, const QDir& folder,
                                        const FleetSourceFiles& sources,
                                        QHash<QString, int>& lineOfName,
                                        std::vector<FleetProblem>& problems) {
    const SheetRow& row = sheet.rows[static_cast<std::size_t>(r)];
    const std::size_t before = problems.size();
    const auto rowProblem = [&](FleetProblem::Kind kind, const QString& column,
                                const QString& value, const QString& problem) {
        problems.push_back({kind, r, row.line, column, value,
                            cellMessage(sheet.name, row.line, column, value, problem)});
    };
    const auto columns = static_cast<qsizetype>(header.columns.size());
    for (qsizetype c = columns; c < row.cells.size(); ++c)
        if (!row.cells[c].isEmpty()) {
            rowProblem(FleetProblem::Kind::BadRow, {}, {},
                       QStringLiteral("the row has %1 cells, the header %2")
                           .arg(row.cells.size())
                           .arg(columns));
            return std::nullopt;
        }

    const QString& nameHeading =
        header.columns[static_cast<std::size_t>(header.nameColumn)].heading;
    const QString vesselName = row.cells.value(header.nameColumn);
    const QString fileName = vesselName + QStringLiteral(".json");
    const QString path = folder.filePath(fileName);
    if (const std::optional<QString> bad = sheetCellProblem(QStringLiteral("name"), vesselName);
        bad || vesselName.isEmpty()) {
        rowProblem(FleetProblem::Kind::BadRow, nameHeading, {},
                   bad.value_or(QStringLiteral("a vessel needs a name")));
    } else if (const QString folded = vesselName.toLower(); lineOfName.contains(folded)) {
        // File names meet regardless of case on some systems.
        rowProblem(FleetProblem::Kind::BadRow, nameHeading, {},
                   QStringLiteral("\"%1\" is the name of line %2 too")
                       .arg(shownText(vesselName))
                       .arg(lineOfName.value(folded)));
    } else {
        lineOfName.insert(folded, row.line);
        if (sameFile(path, sources.paths.basePath, sources.base))
            rowProblem(FleetProblem::Kind::BadRow, nameHeading, vesselName,
                       QStringLiteral("its profile would be %1, the base every vessel is made "
                                      "from: rename the vessel, or keep the base in another "
                                      "folder")
                           .arg(sources.paths.basePath));
        else if (sameFile(path, sources.paths.sheetPath, sources.sheet))
            rowProblem(FleetProblem::Kind::BadRow, nameHeading, vesselName,
                       QStringLiteral("its profile would be %1, the sheet itself: rename the "
                                      "vessel, or keep the sheet in another folder")
                           .arg(sources.paths.sheetPath));
    }

    SettingsDocument vessel = base;
    vessel.form = SettingsForm::Profile;
    vessel.label.name = vesselName;
    for (qsizetype c = 0; c < std::min(row.cells.size(), columns); ++c) {
        const SheetColumn& column = header.columns[static_cast<std::size_t>(c)];
        const QString& value = row.cells[c];
        if (value.isEmpty())
            continue;
        if (column.role == SheetColumn::Role::Notes)
            vessel.label.notes = value;
        else if (column.role == SheetColumn::Role::Field)
            if (const std::optional<QString> problem =
                    applySheetCell(vessel.image, column.key, value))
                rowProblem(FleetProblem::Kind::BadCell, column.heading, value, *problem);
    }
    if (problems.size() != before)
        return std::nullopt;
    FleetVessel made;
    made.name = vesselName;
    made.fileName = fileName;
    made.path = path;
    made.row = r;
    made.line = row.line;
    made.document = vessel;
    return made;
}

FleetProblem sharedIdentityProblem(const Sheet& sheet, const SheetHeader& header,
                                   const QString& key, const FleetVessel& vessel,
                                   const FleetVessel& first) {
    const QString heading = headingOf(header, key);
    const QString value = fieldValueText(vessel.document.image, key);
    return {FleetProblem::Kind::SharedIdentity,
            vessel.row,
            vessel.line,
            heading,
            value,
            cellMessage(sheet.name, vessel.line, heading, value,
                        QStringLiteral("line %1 (%2) has this %3 too: two radios that "
                                       "answer to one identity make a distress call "
                                       "point at the wrong boat; give each vessel its "
                                       "own")
                            .arg(first.line)
                            .arg(shownText(first.name), key == MmsiKey
                                                            ? QStringLiteral("MMSI")
                                                            : QStringLiteral("ATIS identity")))};
}

std::optional<FleetProblem> mmsiKindProblem(const Sheet& sheet, const SheetHeader& header,
                                            const FleetVessel& vessel) {
    const QString heading = headingOf(header, MmsiKey);
    const QString value = fieldValueText(vessel.document.image, MmsiKey);
    if (value.isEmpty())
        return FleetProblem{FleetProblem::Kind::NoMmsi,
                            vessel.row,
                            vessel.line,
                            heading,
                            {},
                            cellMessage(sheet.name, vessel.line, heading, {},
                                        QStringLiteral("%1 has no MMSI: a round of several "
                                                       "radios refuses a profile without one")
                                            .arg(shownText(vessel.name)))};
    const std::optional<QString> warning = mmsiWarning(value);
    if (!warning)
        return std::nullopt;
    const std::optional<MmsiIdentity> identity = mmsiIdentity(value);
    return FleetProblem{identity && identity->kind == MmsiKind::ShipStation
                            ? FleetProblem::Kind::MidNotAllocated
                            : FleetProblem::Kind::NotShipStation,
                        vessel.row,
                        vessel.line,
                        heading,
                        value,
                        cellMessage(sheet.name, vessel.line, heading, {}, *warning)};
}

std::optional<FleetProblem> settleFleetVessel(FleetVessel& vessel,
                                              const std::optional<QByteArray>& currentHash,
                                              const std::optional<FleetRecord>& record,
                                              const QHash<QString, QByteArray>& recorded,
                                              const Sheet& sheet) {
    if (!vessel.current) {
        vessel.state = VesselState::New;
        return std::nullopt;
    }
    // A profile as the sheet makes it shares the made bytes' memory.
    if (*vessel.current == vessel.bytes)
        vessel.current = vessel.bytes;
    if (!record)
        vessel.state = VesselState::Unrecorded;
    else if (recorded.value(vessel.fileName) == currentHash)
        vessel.state = VesselState::AsWritten;
    else
        vessel.state = VesselState::ChangedByHand;
    if (vessel.state == VesselState::ChangedByHand && vessel.changes())
        return FleetProblem{FleetProblem::Kind::ChangedByHand,
                            vessel.row,
                            vessel.line,
                            {},
                            {},
                            sheetPlace(sheet.name, vessel.line) + QStringLiteral(": ") +
                                handChangeText(vessel)};
    return std::nullopt;
}

QHash<QString, QByteArray> fleetRecordLookup(const std::optional<FleetRecord>& record) {
    QHash<QString, QByteArray> recorded;
    if (record)
        for (const FleetRecordEntry& entry : *record)
            recorded.insert(entry.fileName, entry.sha256);
    return recorded;
}

namespace {
// Two vessels that would answer to one identity.
void checkSharedIdentities(const Sheet& sheet, const SheetHeader& header,
                           const std::vector<FleetVessel>& vessels,
                           std::vector<FleetProblem>& problems) {
    for (const QString& key : {MmsiKey, AtisKey}) {
        QHash<QString, const FleetVessel*> first;
        for (const FleetVessel& vessel : vessels) {
            const QString value = fieldValueText(vessel.document.image, key);
            if (value.isEmpty())
                continue;
            if (const FleetVessel* other = first.value(value))
                problems.push_back(sharedIdentityProblem(sheet, header, key, vessel, *other));
            else
                first.insert(value, &vessel);
        }
    }
}

// An MMSI that no ship's radio should carry, and a vessel without one:
// warnings.
void checkMmsiKinds(const Sheet& sheet, const SheetHeader& header,
                    const std::vector<FleetVessel>& vessels, std::vector<FleetProblem>& problems) {
    for (const FleetVessel& vessel : vessels)
        if (std::optional<FleetProblem> problem = mmsiKindProblem(sheet, header, vessel))
            problems.push_back(std::move(*problem));
}

// The folder's side: each vessel's profile there now, and what the record
// says of it.
void compareWithFolder(FleetPlan& plan, const Sheet& sheet) {
    if (QFileInfo(plan.folder).isDir())
        plan.record = readFleetRecord(plan.folder);
    const QHash<QString, QByteArray> recorded = fleetRecordLookup(plan.record);
    for (FleetVessel& vessel : plan.vessels) {
        std::optional<QByteArray> currentHash;
        if (QFileInfo(vessel.path).isFile()) {
            vessel.current = readNamedFile(vessel.path);
            currentHash = fleetRecordHash(*vessel.current);
        }
        if (std::optional<FleetProblem> problem =
                settleFleetVessel(vessel, currentHash, plan.record, recorded, sheet))
            plan.problems.push_back(std::move(*problem));
    }
    QSet<QString> made;
    for (const FleetVessel& vessel : plan.vessels)
        made.insert(vessel.fileName);
    for (const QString& file :
         QDir(plan.folder).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name))
        if (!made.contains(file))
            plan.filesWithoutRow << file;
}
} // namespace

const FleetProblem* FleetPlan::firstRefusal(bool overwriteHandChanges) const {
    for (const FleetProblem& problem : problems)
        if (problem.refuses() &&
            !(overwriteHandChanges && problem.kind == FleetProblem::Kind::ChangedByHand))
            return &problem;
    return nullptr;
}

std::vector<const FleetVessel*> FleetPlan::changedByHand() const {
    std::vector<const FleetVessel*> found;
    for (const FleetVessel& vessel : vessels)
        if (vessel.state == VesselState::ChangedByHand && vessel.changes())
            found.push_back(&vessel);
    return found;
}

FleetPlan planFleet(const SettingsDocument& base, const Sheet& sheet, const QString& folder,
                    const FleetSources& sources) {
    FleetPlan plan;
    plan.folder = folder;
    plan.header = readSheetHeader(sheet);
    checkFleetBase(base, sources, plan.problems);
    const QDir dir(folder);
    const FleetSourceFiles sourceFiles(sources);
    QHash<QString, int> lineOfName;
    for (std::size_t r = 1; r < sheet.rows.size(); ++r) {
        if (isBlankRow(sheet.rows[r]))
            continue;
        if (std::optional<FleetVessel> vessel =
                planFleetRow(base, sheet, plan.header, static_cast<int>(r), dir, sourceFiles,
                             lineOfName, plan.problems)) {
            vessel->bytes = writeProfile(vessel->document.image, vessel->document.label);
            plan.vessels.push_back(std::move(*vessel));
        }
    }
    checkSharedIdentities(sheet, plan.header, plan.vessels, plan.problems);
    checkMmsiKinds(sheet, plan.header, plan.vessels, plan.problems);
    compareWithFolder(plan, sheet);
    // The base's problems first, then the rows' in the sheet's order.
    std::stable_sort(plan.problems.begin(), plan.problems.end(),
                     [](const FleetProblem& a, const FleetProblem& b) { return a.row < b.row; });
    return plan;
}

QString handChangeText(const FleetVessel& vessel) {
    QString text = QStringLiteral("%1 was changed since fleet wrote it").arg(vessel.fileName);
    if (!vessel.current)
        return text;
    SettingsDocument current;
    try {
        current = settingsDocumentFromBytes(*vessel.current, ContentRule::NamedFile, vessel.path);
    } catch (const std::exception& e) {
        return text +
               QStringLiteral(", and is no profile now (%1)").arg(QString::fromUtf8(e.what()));
    }
    QStringList fields;
    const auto add = [&](const QString& key, const QString& inFile, const QString& fromSheet) {
        const auto shown = [](const QString& v) {
            return v.isEmpty() ? QStringLiteral("unset") : shownText(v);
        };
        fields << QStringLiteral("%1 %2 in the file, %3 from the sheet")
                      .arg(key, shown(inFile), shown(fromSheet));
    };
    if (current.label.name != vessel.document.label.name)
        add(QStringLiteral("name"), current.label.name.value_or(QString()),
            vessel.document.label.name.value_or(QString()));
    if (current.label.notes != vessel.document.label.notes)
        add(QStringLiteral("notes"), current.label.notes.value_or(QString()),
            vessel.document.label.notes.value_or(QString()));
    for (const FieldDifference& difference : differences(current.image, vessel.document.image))
        add(difference.key, difference.first, difference.second);
    if (fields.isEmpty())
        return text + QStringLiteral(" (its text, not its settings)");
    return text + QStringLiteral(": ") + fields.join(QStringLiteral("; "));
}

FleetWriteOutcome writeFleet(const FleetPlan& plan, bool overwriteHandChanges) {
    if (const FleetProblem* refusal = plan.firstRefusal(overwriteHandChanges))
        throw std::runtime_error(refusal->message.toStdString());
    FleetWriteOutcome outcome;
    std::vector<FileToWrite> changed;
    for (const FleetVessel& vessel : plan.vessels)
        if (vessel.changes())
            changed.push_back({vessel.path, vessel.bytes});
    outcome.written = changed.size();
    outcome.unchanged = plan.vessels.size() - changed.size();

    // Nothing is written while a window holds one of the profiles: checked
    // for all first, then each file's lock is taken again only for the
    // moment its new bytes take its name, so that the locks of a fleet of
    // any size are never open at once.
    for (const FileToWrite& file : changed)
        if (SettingsLock::isHeld(file.path))
            takeCommandLock(file.path); // refuses a window's, waits for a command's

    FleetRecord record;
    for (const FleetVessel& vessel : plan.vessels)
        record.push_back({vessel.fileName, fleetRecordHash(vessel.bytes)});
    const bool newRecord = !plan.record || fleetRecordText(*plan.record) != fleetRecordText(record);
    if ((!changed.empty() || newRecord) && !makeFolderOnDisk(plan.folder))
        throw std::runtime_error(
            QStringLiteral("Cannot create the folder \"%1\"").arg(plan.folder).toStdString());
    std::mutex told;
    writeFilesTogether(changed, [&](const QString& path, const std::function<void()>& rename) {
        const std::unique_ptr<SettingsLock> lock = takeCommandLock(path);
        if (!lock->problem().isEmpty()) {
            const std::lock_guard<std::mutex> guard(told);
            if (outcome.lockProblem.isEmpty())
                outcome.lockProblem = lock->problem();
        }
        rename();
    });
    // The record last: a run stopped before it leaves the old record, and
    // the profiles it wrote are what the sheet makes, which no later run
    // takes for a change by hand.
    if (newRecord)
        writeFleetRecord(plan.folder, record);
    return outcome;
}
