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
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace {
// The field keys of the two identities a radio answers with. The checks on the base and on vessels
// sharing an identity run over this pair, one key at a time, so an MMSI is never compared with an
// ATIS identity.
const QString MmsiKey = QStringLiteral("mmsi");
const QString AtisKey = QStringLiteral("atis-mmsi");

// The heading of the column of key; empty when the sheet has none.
QString headingOf(const SheetHeader& header, const QString& key) {
    // An ignored column is passed over even when its key matches, so a message never points at a
    // column whose cells were not used.
    for (const SheetColumn& column : header.columns)
        if (column.role != SheetColumn::Role::Ignored && column.key == key)
            return column.heading;
    return {};
}

// Puts together place, quoted value and problem, parted by colons. An empty value drops its part
// with its quotes, so a caller whose problem text needs no value passes {}.
QString cellMessage(const QString& sheet, int line, const QString& column, const QString& value,
                    const QString& problem) {
    return sheetPlace(sheet, line, column) +
           (value.isEmpty() ? QString() : QStringLiteral(": \"%1\"").arg(shownText(value))) +
           QStringLiteral(": ") + problem;
}

// Whether the file at path is the source (its info made once for a plan).
bool sameFile(const QString& path, const QString& sourcePath, const QFileInfo& source) {
    // A plan may come without a path for its base or sheet; no profile then counts as that source.
    if (path.isEmpty() || sourcePath.isEmpty())
        return false;
    // The canonical paths, compared in the case the system's names keep;
    // files of two sizes are two files, told apart without resolving either.
    const QFileInfo first(path);
    // Both must exist: a profile not written yet cannot be a source. The cheap size test comes
    // before the comparison of the two infos, which may have to resolve paths, and && stops at the
    // first part that fails.
    return first.exists() && source.exists() && first.size() == source.size() && first == source;
}

} // namespace

// Makes the file infos of the base and the sheet once, because planFleetRow compares a profile
// path with them for each row it accepts a name from.
FleetSourceFiles::FleetSourceFiles(const FleetSources& sources)
    : paths(sources), base(sources.basePath), sheet(sources.sheetPath) {}

// The base's identities: the base is every vessel's, so an identity in it
// would be every vessel's whose cell is empty.
void checkFleetBase(const SettingsDocument& base, const FleetSources& sources,
                    std::vector<FleetProblem>& problems) {
    const QString name = sources.basePath.isEmpty() ? QStringLiteral("the base") : sources.basePath;
    // Both keys are checked even when the first is set, so a base with an MMSI and an ATIS
    // identity gives two problems.
    for (const QString& key : {MmsiKey, AtisKey}) {
        const QString value = fieldValueText(base.image, key);
        if (value.isEmpty())
            continue;
        // The base has no row: -1 sorts the problem ahead of those of the rows in planFleet, whose
        // indexes start at 1, and 0 stands in for the line.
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

// Makes one vessel from the row at index r of sheet.rows: a copy of the base with the row's filled
// cells laid over it. Problems are appended, and as soon as the row has added one, no vessel is
// returned. lineOfName carries the names of earlier rows, so the caller must pass the same hash
// for the whole sheet and go through the rows in order.
std::optional<FleetVessel> planFleetRow(const SettingsDocument& base, const Sheet& sheet,
                                        const SheetHeader& header, int r, const QDir& folder,
                                        const FleetSourceFiles& sources,
                                        QHash<QString, int>& lineOfName,
                                        std::vector<FleetProblem>& problems) {
    const SheetRow& row = sheet.rows[static_cast<std::size_t>(r)];
    // Problems of earlier rows are in the same list, so this row's own are told by whether the
    // list has grown past this size at the end.
    const std::size_t before = problems.size();
    const auto rowProblem = [&](FleetProblem::Kind kind, const QString& column,
                                const QString& value, const QString& problem) {
        problems.push_back({kind, r, row.line, column, value,
                            cellMessage(sheet.name, row.line, column, value, problem)});
    };
    const auto columns = static_cast<qsizetype>(header.columns.size());
    // Cells past the header have no column to go to. Empty ones are let through: under four
    // columns, a row of six cells passes if the last two are empty, while text in either stops the
    // row here, before its name is taken into lineOfName.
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
    // value() gives an empty string when the row is too short to reach the name column, and that
    // is then reported as a missing name.
    const QString vesselName = row.cells.value(header.nameColumn);
    const QString fileName = vesselName + QStringLiteral(".json");
    const QString path = folder.filePath(fileName);
    if (const std::optional<QString> bad = sheetCellProblem(QStringLiteral("name"), vesselName);
        bad || vesselName.isEmpty()) {
        // A bad name does not end the work on the row: its cells are still tried below, so one run
        // reports the row's name and cell problems together.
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
        // Writing the profile would overwrite a file the fleet is made from. This can happen when
        // the base or the sheet lies in the profiles' own folder: a vessel called "base" beside a
        // base.json there would replace it.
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

    // Starting from a full copy is what makes the base every vessel's default: whatever the row
    // does not set stays as the base has it, notes included.
    SettingsDocument vessel = base;
    vessel.form = SettingsForm::Profile;
    vessel.label.name = vesselName;
    // The smaller of the two counts bounds the loop: a short row leaves its last columns to the
    // base, and the empty cells past the header are not looked up in header.columns.
    for (qsizetype c = 0; c < std::min(row.cells.size(), columns); ++c) {
        const SheetColumn& column = header.columns[static_cast<std::size_t>(c)];
        const QString& value = row.cells[c];
        // An empty cell means "as the base", not "clear the field", so it must not reach
        // applySheetCell.
        if (value.isEmpty())
            continue;
        if (column.role == SheetColumn::Role::Notes)
            vessel.label.notes = value;
        else if (column.role == SheetColumn::Role::Field)
            if (const std::optional<QString> problem =
                    applySheetCell(vessel.image, column.key, value))
                rowProblem(FleetProblem::Kind::BadCell, column.heading, value, *problem);
    }
    // The name, file and cell checks above only report; this is where they take effect. A vessel
    // that leaves here has had no problem from its own row.
    if (problems.size() != before)
        return std::nullopt;
    FleetVessel made;
    made.name = vesselName;
    made.fileName = fileName;
    made.path = path;
    // row is the index in sheet.rows, used for ordering the problems; line is the number that
    // messages show to the user.
    made.row = r;
    made.line = row.line;
    made.document = vessel;
    return made;
}

// The problem is put on the later vessel; the first one is named only in the text. Both must hold
// the same value for key, since the value shown is read from the later vessel alone.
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

// Gives at most one problem for a vessel: no MMSI at all, or what mmsiWarning says of the one it
// has. The value is read from the finished image, so an MMSI that came from the base is judged
// like one from the row's cell.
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
    // A warning about a number that does read as a ship station's leaves its country digits as the
    // cause; any other kind, or a number with no identity to read, counts as not a ship's. The
    // value goes into the problem's own field but is left out of the message text.
    return FleetProblem{identity && identity->kind == MmsiKind::ShipStation
                            ? FleetProblem::Kind::MidNotAllocated
                            : FleetProblem::Kind::NotShipStation,
                        vessel.row,
                        vessel.line,
                        heading,
                        value,
                        cellMessage(sheet.name, vessel.line, heading, {}, *warning)};
}

namespace {
// What is wrong with the record and which profiles it leaves in doubt.
QString recordFaultText(const FleetPlan& plan) {
    // The record's reason is put in as the end of the clause, as in "is missing", so a new reason
    // has to be worded to follow the path and a comma.
    QString text = QStringLiteral("%1, the record of the profiles fleet wrote, %2")
                       .arg(QDir::toNativeSeparators(plan.record.path), plan.record.reason);
    // Reads the vessels' states, so the text is complete only once settleFleetVessel has run over
    // the whole plan.
    const std::vector<const FleetVessel*> doubtful = plan.unrecordedChanges();
    if (doubtful.empty())
        return text;
    QStringList names;
    for (const FleetVessel* vessel : doubtful)
        names << QStringLiteral("%1 (line %2)").arg(vessel->fileName).arg(vessel->line);
    return text + QStringLiteral(": fleet cannot tell a profile changed by hand from one it "
                                 "wrote, so each profile that would change may hold a hand "
                                 "edit: %1")
                      .arg(names.join(QStringLiteral(", ")));
}

} // namespace

namespace {
// Gives the field of key in to the value it has in from: its bytes where a
// profile keeps them apart, its value otherwise (an option's bit).
void copyField(const TConfigImage& from, TConfigImage& to, const QString& key) {
    for (const ByteArea& area : byteAreas())
        if (area.key == key) {
            std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(area.offset), area.size,
                        to.begin() + static_cast<std::ptrdiff_t>(area.offset));
            return;
        }
    applyFieldValue(to, key, fieldValueText(from, key));
}

// The most fields of a profile whose old values are looked for in the
// record: every subset of them is tried.
constexpr int MostFieldsSearched = 10;

// Of a profile that is not what the record says fleet wrote: the fields it
// holds as fleet wrote them while the sheet now makes them otherwise (the
// base changed since). Found by the record itself: the profile fleet wrote
// is the one, of the sheet's with some of the file's values, whose SHA-256
// the record holds. Nothing found: an empty list and false; all its
// differing fields the base's: true.
std::pair<QStringList, bool> baseChangesOf(const FleetVessel& vessel,
                                           const FleetRecordReading& record) {
    // One file may have several hashes: while profiles are being changed, writeFleet records the
    // old and the new one side by side, and a cut there leaves both. A match with any of them will
    // do.
    const QByteArrayList hashes = record.hashesOf.value(vessel.fileName);
    if (hashes.isEmpty() || !vessel.current)
        return {};
    SettingsDocument current;
    try {
        current = settingsDocumentFromBytes(*vessel.current, ContentRule::NamedFile, vessel.path);
    } catch (const std::exception&) {
        // Without readable settings there are no fields to try, so the file stays a hand change,
        // and handChangeText gives the reader's error.
        return {};
    }
    // The name and notes come from the row: never the base's change.
    if (current.label.name != vessel.document.label.name ||
        current.label.notes != vessel.document.label.notes)
        return {};
    const QList<FieldDifference> differing = differences(current.image, vessel.document.image);
    const auto count = static_cast<int>(differing.size());
    // No differing field means that only the text was changed, which no mixture of values can
    // explain. The upper bound holds the work down: ten fields take up to 1023 profiles written
    // and hashed for one vessel, and each further field would double that. Past it, the
    // differences all count as hand edits.
    if (count == 0 || count > MostFieldsSearched)
        return {};
    // Each mask: the fields that kept the value fleet wrote.
    for (quint32 mask = 1; mask < (1u << count); ++mask) {
        TConfigImage written = vessel.document.image;
        for (int i = 0; i < count; ++i)
            if (mask & (1u << i))
                copyField(current.image, written, differing[i].key);
        // Hashes are of whole files, so this finds a match only while writeProfile gives the same
        // bytes for the same image and label as when the profile was written.
        if (!hashes.contains(fleetRecordHash(writeProfile(written, vessel.document.label))))
            continue;
        QStringList keys;
        for (int i = 0; i < count; ++i)
            if (mask & (1u << i))
                keys << differing[i].key;
        // The flag is true only for the full mask, 7 of three fields: the file's own settings,
        // written out afresh, are then what fleet wrote. A partial mask means that the remaining
        // fields were edited by hand.
        return {keys, mask == (1u << count) - 1};
    }
    return {};
}
} // namespace

// Sets the state of a vessel from its file and the record, and returns a problem only for a hand
// change that a save would overwrite. The caller fills vessel.current and vessel.bytes first, and
// passes in currentHash the hash of current, or nothing when there is no file.
std::optional<FleetProblem> settleFleetVessel(FleetVessel& vessel,
                                              const std::optional<QByteArray>& currentHash,
                                              const FleetRecordReading& record,
                                              const Sheet& sheet) {
    if (!vessel.current) {
        vessel.state = VesselState::New;
        return std::nullopt;
    }
    // A profile as the sheet makes it shares the made bytes' memory, and
    // their hash is the one it has.
    if (*vessel.current == vessel.bytes) {
        // QByteArray shares its data between copies, so this assignment lets go of the second,
        // equal buffer. The hash kept in sha256 saves writeFleet from working it out again.
        vessel.current = vessel.bytes;
        if (currentHash)
            vessel.sha256 = *currentHash;
    }
    // Without a sound record nothing can be said about who wrote the file, not even when it equals
    // what the sheet makes. The state tells only where the file comes from, which is why its users
    // ask changes() as well before they treat it as a conflict.
    if (!record.sound())
        vessel.state = VesselState::Unrecorded;
    else if (currentHash && record.holds(vessel.fileName, *currentHash))
        vessel.state = VesselState::AsWritten;
    else
        vessel.state = VesselState::ChangedByHand;
    vessel.baseChanges.clear();
    if (vessel.state == VesselState::ChangedByHand && vessel.changes()) {
        // What differs only where the base changed is no hand edit.
        bool onlyTheBase = false;
        std::tie(vessel.baseChanges, onlyTheBase) = baseChangesOf(vessel, record);
        if (onlyTheBase) {
            // From here on the vessel is like any other that fleet wrote and the sheet now makes
            // differently: it is overwritten without a question. The list is cleared because it
            // serves only to explain a partial match in handChangeText.
            vessel.state = VesselState::AsWritten;
            vessel.baseChanges.clear();
            return std::nullopt;
        }
    }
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

std::optional<FleetProblem> recordFaultProblem(const FleetPlan& plan) {
    // A record that cannot be trusted stops only a run that would change a
    // profile it should vouch for, or one that could not put a record in its
    // place at all.
    if (plan.record.sound() || (plan.record.placeUsable() && plan.unrecordedChanges().empty()))
        return std::nullopt;
    // Row -1 puts it before the rows' problems; a problem of the base, added earlier with the same
    // row, still comes ahead of it.
    return FleetProblem{FleetProblem::Kind::RecordFault, -1, 0, {}, {}, recordFaultText(plan)};
}

namespace {
// Two vessels that would answer to one identity.
void checkSharedIdentities(const Sheet& sheet, const SheetHeader& header,
                           const std::vector<FleetVessel>& vessels,
                           std::vector<FleetProblem>& problems) {
    for (const QString& key : {MmsiKey, AtisKey}) {
        // A new hash for each key keeps the two identities apart. It points into vessels, which
        // must not grow or move during the loop.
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
    // Without the folder there is neither a profile nor a record to read, so a missing record is
    // made up here. The loop below then finds no files and settles the vessels as new.
    const bool folderThere = QFileInfo(plan.folder).isDir();
    if (folderThere)
        plan.record = readFleetRecord(plan.folder);
    else
        plan.record = {fleetRecordPath(plan.folder),
                       FleetRecordFault::Missing,
                       QStringLiteral("is missing"),
                       {},
                       {}};
    // Each vessel must be settled before recordFaultProblem is asked, since that goes by the
    // states set here.
    for (FleetVessel& vessel : plan.vessels) {
        std::optional<QByteArray> currentHash;
        if (QFileInfo(vessel.path).isFile()) {
            vessel.current = readNamedFile(vessel.path);
            currentHash = fleetRecordHash(*vessel.current);
        }
        if (std::optional<FleetProblem> problem =
                settleFleetVessel(vessel, currentHash, plan.record, sheet))
            plan.problems.push_back(std::move(*problem));
    }
    if (std::optional<FleetProblem> problem = recordFaultProblem(plan))
        plan.problems.push_back(std::move(*problem));
    if (!folderThere)
        return;
    // Compared by exact file name with the vessels in the plan. The files found are only listed
    // for the user; nothing here removes or changes them.
    QSet<QString> made;
    for (const FleetVessel& vessel : plan.vessels)
        made.insert(vessel.fileName);
    for (const QString& file :
         QDir(plan.folder).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name))
        if (!made.contains(file))
            plan.filesWithoutRow << file;
}
} // namespace

// Returns the first refusing problem in the plan's order, or null. With handEditsAnswered, hand
// changes and record faults are passed over, because checkFleetSave deals with those itself. The
// pointer is into problems and lasts only as long as that list is left alone.
const FleetProblem* FleetPlan::firstRefusal(bool handEditsAnswered) const {
    for (const FleetProblem& problem : problems)
        if (problem.refuses() &&
            !(handEditsAnswered && (problem.kind == FleetProblem::Kind::ChangedByHand ||
                                    problem.kind == FleetProblem::Kind::RecordFault)))
            return &problem;
    return nullptr;
}

// The pointers are into this plan's vessels, as are those a FleetSaveCheck carries on: the plan
// has to outlive them and stay unchanged.
std::vector<const FleetVessel*> FleetPlan::changedByHand() const {
    std::vector<const FleetVessel*> found;
    for (const FleetVessel& vessel : vessels)
        if (vessel.state == VesselState::ChangedByHand && vessel.changes())
            found.push_back(&vessel);
    return found;
}

// The counterpart of changedByHand for a record that is not sound: files that a save would change
// while nothing tells whether they hold an edit. Since the record is sound or not for the whole
// plan, only one of the two lists can have entries.
std::vector<const FleetVessel*> FleetPlan::unrecordedChanges() const {
    std::vector<const FleetVessel*> found;
    for (const FleetVessel& vessel : vessels)
        if (vessel.state == VesselState::Unrecorded && vessel.changes())
            found.push_back(&vessel);
    return found;
}

// Builds the whole plan and writes nothing. Row problems do not stop it; they are collected, and
// the rows that have them are left out of vessels.
FleetPlan planFleet(const SettingsDocument& base, const Sheet& sheet, const QString& folder,
                    const FleetSources& sources) {
    FleetPlan plan;
    plan.folder = folder;
    plan.header = readSheetHeader(sheet);
    checkFleetBase(base, sources, plan.problems);
    const QDir dir(folder);
    const FleetSourceFiles sourceFiles(sources);
    QHash<QString, int> lineOfName;
    // Row 0 is the header. Blank rows are skipped but still counted, so r remains the true index
    // into sheet.rows.
    for (std::size_t r = 1; r < sheet.rows.size(); ++r) {
        if (isBlankRow(sheet.rows[r]))
            continue;
        if (std::optional<FleetVessel> vessel =
                planFleetRow(base, sheet, plan.header, static_cast<int>(r), dir, sourceFiles,
                             lineOfName, plan.problems)) {
            // The bytes must be there before compareWithFolder, which holds each file against them
            // to tell whether it would change.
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

// Lists the differences as file against sheet. Fields in vessel.baseChanges are kept out of the
// list and named at the end, so settleFleetVessel has to fill these before it asks for the text.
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
    QStringList handEdited;
    // The order of the two arguments matters: first is then the file's value and second the
    // sheet's, as add expects them.
    for (const FieldDifference& difference : differences(current.image, vessel.document.image))
        if (!vessel.baseChanges.contains(difference.key)) {
            add(difference.key, difference.first, difference.second);
            handEdited << difference.key;
        }
    // The file reads as the same settings, so its bytes differ only in how they are written, for
    // instance in spacing.
    if (fields.isEmpty())
        return text + QStringLiteral(" (its text, not its settings)");
    text += QStringLiteral(": ") + fields.join(QStringLiteral("; "));
    if (vessel.baseChanges.isEmpty())
        return text;
    // baseChangesOf finds something only when name and notes agree, so handEdited names the whole
    // edit here. The ending follows the count: "a differs" for one field, "a, b differ" for two.
    return text + QStringLiteral(" (%1 differ%2 only by the base's change since, no hand edit: to "
                                 "keep the edit, put only %3 into the row)")
                      .arg(vessel.baseChanges.join(QStringLiteral(", ")),
                           vessel.baseChanges.size() == 1 ? QStringLiteral("s") : QString(),
                           handEdited.join(QStringLiteral(", ")));
}

// Decides whether a plan may be written, asking in a fixed order: problems no override can answer,
// a record whose place cannot be used, then the user's override, and only without one the doubtful
// and the hand-changed profiles. The texts in ways name the caller's own means of answering, and
// are set inside sentences, so they carry no capital or full stop.
FleetSaveCheck checkFleetSave(const FleetPlan& plan, FleetOverride override,
                              const FleetWays& ways) {
    using Verdict = FleetSaveCheck::Verdict;
    if (const FleetProblem* refusal = plan.firstRefusal(true))
        return {Verdict::Refused, refusal->message, {}};
    const QString bothWays =
        QStringLiteral("keep the profiles as they are and make a new record of them, %1; to "
                       "overwrite them with what the sheet makes, %2")
            .arg(ways.adopt, ways.force);
    std::vector<const FleetVessel*> doubtful = plan.unrecordedChanges();
    // Stands before the override because both adopting and forcing end in writing a record, which
    // needs that place.
    if (!plan.record.placeUsable()) {
        const QString text = recordFaultText(plan) + QStringLiteral(". Nothing is written. ");
        if (doubtful.empty())
            return {Verdict::Refused,
                    text + QStringLiteral("Move it out of the folder, then %1").arg(ways.again),
                    {}};
        return {Verdict::Refused,
                text + QStringLiteral("Move it out of the folder first; then, to ") + bothWays,
                {}};
    }
    // Either override answers the two questions below, so neither is asked.
    if (override != FleetOverride::None)
        return {};
    if (!doubtful.empty()) {
        return {Verdict::RecordFault,
                recordFaultText(plan) + QStringLiteral(". Nothing is written. To ") + bothWays,
                std::move(doubtful)};
    }
    // The message stays empty: the caller gets the vessels and words the question itself, as
    // writeFleet does with the plan's own problem.
    if (std::vector<const FleetVessel*> changed = plan.changedByHand(); !changed.empty())
        return {Verdict::HandEdits, {}, std::move(changed)};
    return {};
}

namespace {
// The record of the profiles as they are now, for --adopt.
FleetWriteOutcome adoptFleet(const FleetPlan& plan) {
    FleetWriteOutcome outcome;
    FleetRecord record;
    // Vessels without a file have nothing to adopt and get no entry. The hashes are of the files
    // as planFleet read them; the profiles themselves are not touched.
    for (const FleetVessel& vessel : plan.vessels)
        if (vessel.current)
            record.push_back({vessel.fileName, fleetRecordHash(*vessel.current)});
    outcome.adopted = record.size();
    outcome.unchanged = plan.vessels.size();
    // Adopting a second time with nothing changed leaves the record file alone.
    if (plan.record.sound() && fleetRecordText(plan.record.record) == fleetRecordText(record))
        return outcome;
    if (!makeFolderOnDisk(plan.folder))
        throw std::runtime_error(
            QStringLiteral("Cannot create the folder \"%1\"").arg(plan.folder).toStdString());
    writeFleetRecord(plan.folder, record);
    return outcome;
}
} // namespace

// Checks the plan, then either adopts the files or writes the changed profiles between two writes
// of the record. It works from the plan's bytes and states and does not read the sheet again.
// Refusals and failures are thrown as std::runtime_error or passed on from the steps it calls.
FleetWriteOutcome writeFleet(const FleetPlan& plan, FleetOverride override) {
    const FleetSaveCheck check =
        checkFleetSave(plan, override,
                       {QStringLiteral("run fleet again with --adopt"),
                        QStringLiteral("run it with --force"), QStringLiteral("run fleet again")});
    // This verdict has no message of its own. The other refusals have been turned away by now, so
    // the plan's first one is a hand change.
    if (check.verdict == FleetSaveCheck::Verdict::HandEdits)
        throw std::runtime_error(plan.firstRefusal()->message.toStdString());
    if (check.verdict != FleetSaveCheck::Verdict::Go)
        throw std::runtime_error(check.message.toStdString());
    if (override == FleetOverride::Adopt)
        return adoptFleet(plan);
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

    // The record while the profiles change holds both the old and the new
    // hash of each: a cut anywhere leaves every profile as the record says
    // fleet wrote it. Afterwards only the new ones.
    FleetRecord record, during;
    for (const FleetVessel& vessel : plan.vessels) {
        // sha256 is set only where the file already equals the made bytes, so it is their hash as
        // well.
        const QByteArray hash =
            vessel.sha256.isEmpty() ? fleetRecordHash(vessel.bytes) : vessel.sha256;
        if (vessel.current && vessel.changes())
            during.push_back({vessel.fileName, fleetRecordHash(*vessel.current)});
        // Where an existing file changes, old and new hash are both listed; a new or unchanged one
        // has a single entry. Both records are built from the plan's vessels alone, so a vessel no
        // longer in the sheet drops out.
        during.push_back({vessel.fileName, hash});
        record.push_back({vessel.fileName, hash});
    }
    const bool newRecord =
        !plan.record.sound() || fleetRecordText(plan.record.record) != fleetRecordText(record);
    if ((!changed.empty() || newRecord) && !makeFolderOnDisk(plan.folder))
        throw std::runtime_error(
            QStringLiteral("Cannot create the folder \"%1\"").arg(plan.folder).toStdString());
    // The mutexes let the callback run on several threads at once: recording guards recorded and
    // recordFailure, told guards outcome.lockProblem.
    std::mutex told, recording;
    bool recorded = false;
    std::exception_ptr recordFailure;
    writeFilesTogether(changed, [&](const QString& path, const std::function<void()>& rename) {
        {
            // Before the first profile takes its new bytes, once.
            const std::lock_guard<std::mutex> guard(recording);
            if (!recorded) {
                // Set before the attempt, so the write is tried once even if it fails. The failure
                // is kept and thrown again in each later call, so no profile is renamed without
                // the record that covers it.
                recorded = true;
                try {
                    writeFleetRecord(plan.folder, during);
                } catch (...) {
                    recordFailure = std::current_exception();
                }
            }
            if (recordFailure)
                std::rethrow_exception(recordFailure);
        }
        // Held until the callback returns, so the rename takes place under it. A problem with the
        // lock does not stop the rename; the first one is passed on to the caller in the outcome.
        const std::unique_ptr<SettingsLock> lock = takeCommandLock(path);
        if (!lock->problem().isEmpty()) {
            const std::lock_guard<std::mutex> guard(told);
            if (outcome.lockProblem.isEmpty())
                outcome.lockProblem = lock->problem();
        }
        rename();
    });
    // A record written during the change must be replaced even if the final one equals the old.
    // Say a profile was edited by hand and is forced back to its recorded bytes: newRecord is
    // false, but the record now lists the edit's hash too, and left there it would pass that edit
    // off as fleet's.
    if (!newRecord && !recorded)
        return outcome;
    try {
        writeFleetRecord(plan.folder, record);
    } catch (const std::exception& failure) {
        // If no profile was changed, the failure is passed on as it is. Otherwise the new profiles
        // are already in place, and the message has to say so: the record still covers them, only
        // with the old hashes beside the new.
        if (!recorded)
            throw;
        throw std::runtime_error(
            QStringLiteral("%1 profiles are written, but their record still holds the old hash "
                           "of each beside the new one: %2")
                .arg(outcome.written)
                .arg(QString::fromUtf8(failure.what()))
                .toStdString());
    }
    return outcome;
}
