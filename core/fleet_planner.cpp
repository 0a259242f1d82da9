// SPDX-License-Identifier: GPL-3.0-or-later
#include "fleet_planner.h"
#include "in_parallel.h"

#include "profile.h"
#include "profile_fields.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <thread>

namespace {
// The position in this array is the k used throughout: Row::identities[k] and identities_[k] both
// hold the value of IdentityKeys[k], so the order here must match theirs.
const QString IdentityKeys[2] = {QStringLiteral("mmsi"), QStringLiteral("atis-mmsi")};

// Whether two documents make the same profile.
bool sameProfile(const SettingsDocument& a, const SettingsDocument& b) {
    return a.image == b.image && a.label.name == b.label.name && a.label.notes == b.label.notes;
}
} // namespace

// rows_ is still empty at the first call, so readFolderAgain reads the record and plans nothing;
// planAll then sizes rows_ and leaves the rows to be planned on demand by reach.
FleetPlanner::FleetPlanner(const SettingsDocument& base, const Sheet& sheet, const QString& folder,
                           const FleetSources& sources)
    : base_(base), sheet_(sheet), folder_(folder), sources_(sources), sourceFiles_(sources),
      header_(readSheetHeader(sheet)) {
    readFolderAgain();
    planAll();
}

// base_ is replaced first because readFolderAgain ends in planAll, which checks the base it finds
// there.
void FleetPlanner::setBase(const SettingsDocument& base) {
    base_ = base;
    readFolderAgain();
}

void FleetPlanner::headerChanged() {
    header_ = readSheetHeader(sheet_);
    planAll();
}

void FleetPlanner::planAll() {
    baseProblems_.clear();
    checkFleetBase(base_, sources_, baseProblems_);
    rows_.resize(sheet_.rows.size());
    names_.clear();
    // Rows keep their old identities texts after this; dropIdentities copes with a text the index
    // no longer has.
    for (auto& index : identities_)
        index.clear();
    // Each row is planned again when it is next asked for; what it made is
    // kept while its profile stays the same.
    for (Row& row : rows_)
        row.claim.clear();
    // Row 0 is the header, so planning starts at 1. Only rows below planned_ may be in names_ and
    // identities_.
    planned_ = 1;
}

void FleetPlanner::reach(int r) {
    // In the sheet's order, as planFleet: a row's problems are of the rows
    // before it, never of those after.
    for (; planned_ <= r && static_cast<std::size_t>(planned_) < rows_.size(); ++planned_)
        planRow(planned_, false);
}

// The set is ordered, so its first element is the earliest claimant. With rows 3, 7 and 9 on one
// name, 7 and 9 get the line of row 3, and row 3 gets 0. An emptied set may stay in names_, hence
// the test for it.
int FleetPlanner::ownerLineFor(int r, const QString& name) const {
    if (name.isEmpty())
        return 0;
    const auto claimants = names_.constFind(name);
    if (claimants == names_.constEnd() || claimants->empty() || *claimants->begin() >= r)
        return 0;
    return sheet_.rows[static_cast<std::size_t>(*claimants->begin())].line;
}

void FleetPlanner::planRow(int r, bool claimants) {
    Row& row = rows_[static_cast<std::size_t>(r)];
    // Must come before the vessel is reset: without a vessel dropIdentities returns at once, and
    // the row would stay in the index under its old identity.
    dropIdentities(r);
    const QString oldClaim = row.claim;
    if (!oldClaim.isEmpty())
        names_[oldClaim].erase(r);
    // The old document is kept only if its bytes were made, so that they can be used again below
    // when the new document gives the same profile.
    std::optional<SettingsDocument> madeFrom;
    if (row.vessel && row.made)
        madeFrom = row.vessel->document;
    const QByteArray madeBytes = row.vessel ? row.vessel->bytes : QByteArray();

    row.problems.clear();
    row.vessel.reset();
    row.claim.clear();
    row.ownerLine = 0;
    row.handChange.reset();
    row.readError.reset();
    row.made = false;
    row.settled = 0;
    row.blank = isBlankRow(sheet_.rows[static_cast<std::size_t>(r)]);
    if (!row.blank) {
        const QDir dir(folder_);
        // The row on its own first: whether it claims a name for its file.
        QHash<QString, int> names;
        row.vessel =
            planFleetRow(base_, sheet_, header_, r, dir, sourceFiles_, names, row.problems);
        // The first pass saw no other names, so whatever is in the hash is this row's own claim.
        // It is indexed even when the row has problems and makes no vessel.
        if (!names.isEmpty()) {
            row.claim = names.constBegin().key();
            names_[row.claim].insert(r);
            // An earlier row of the same name has it: this row is refused.
            if (const int owner = ownerLineFor(r, row.claim)) {
                row.ownerLine = owner;
                // The second pass is given the earlier claimant's line, so planFleetRow itself
                // words the refusal. The first pass's problems are dropped, or they would appear
                // twice.
                names = {{row.claim, owner}};
                row.problems.clear();
                row.vessel =
                    planFleetRow(base_, sheet_, header_, r, dir, sourceFiles_, names, row.problems);
            }
        }
    }
    // An edit that leaves the image and label as they were spares writeProfile. settled stays 0,
    // so the row is still pending and is compared with the folder again.
    if (row.vessel && madeFrom && sameProfile(*madeFrom, row.vessel->document)) {
        row.vessel->bytes = madeBytes;
        row.made = true;
    }
    addIdentities(r);
    // The old name may now fall to a later row, and the new name may be taken from one.
    if (claimants) {
        replanClaimants(oldClaim, r);
        if (row.claim != oldClaim)
            replanClaimants(row.claim, r);
    }
}

void FleetPlanner::replanClaimants(const QString& name, int except) {
    if (name.isEmpty())
        return;
    const auto found = names_.constFind(name);
    if (found == names_.constEnd())
        return;
    // A copy, because planRow erases from and inserts into the very set in names_. If row 3 of 3,
    // 7 and 9 gives up the name, row 7 becomes free of an owner and row 9 now has row 7 as its
    // owner, so both are planned again. Rows whose owner line is unchanged are left alone.
    const std::set<int> rows = *found;
    for (const int r : rows)
        if (r != except && rows_[static_cast<std::size_t>(r)].ownerLine != ownerLineFor(r, name))
            planRow(r, false);
}

void FleetPlanner::dropIdentities(int r) {
    const Row& row = rows_[static_cast<std::size_t>(r)];
    if (!row.vessel)
        return;
    for (int k = 0; k < 2; ++k)
        if (!row.identities[k].isEmpty()) {
            auto found = identities_[k].find(row.identities[k]);
            if (found != identities_[k].end()) {
                found->erase(r);
                // No empty set may stay here: problems takes the first element of a vessel's set
                // without looking whether there is one.
                if (found->empty())
                    identities_[k].erase(found);
            }
        }
}

void FleetPlanner::addIdentities(int r) {
    Row& row = rows_[static_cast<std::size_t>(r)];
    for (int k = 0; k < 2; ++k) {
        row.identities[k] =
            row.vessel ? fieldValueText(row.vessel->document.image, IdentityKeys[k]) : QString();
        if (!row.identities[k].isEmpty())
            identities_[k][row.identities[k]].insert(r);
    }
}

// Both indexes hold row numbers, so a row put in or taken out makes the entries of the rows after
// it wrong; they are rebuilt from what the planned rows hold, without planning any again.
void FleetPlanner::indexAll() {
    names_.clear();
    for (auto& index : identities_)
        index.clear();
    for (std::size_t r = 1; r < static_cast<std::size_t>(planned_); ++r) {
        if (!rows_[r].claim.isEmpty())
            names_[rows_[r].claim].insert(static_cast<int>(r));
        addIdentities(static_cast<int>(r));
    }
}

void FleetPlanner::rowChanged(int r) {
    // A row not yet planned needs nothing: reach will read its cells as they are then, and no
    // earlier row depends on it.
    if (r < planned_)
        planRow(r, true);
}

void FleetPlanner::renumberFrom(std::size_t first) {
    for (std::size_t r = first; r < rows_.size(); ++r) {
        Row& row = rows_[r];
        for (FleetProblem& problem : row.problems)
            problem.row = static_cast<int>(r);
        if (row.vessel)
            row.vessel->row = static_cast<int>(r);
        if (row.handChange)
            row.handChange->row = static_cast<int>(r);
    }
}

// The sheet must already hold the new row, since planRow reads it there. With planned_ at 10 and a
// row put in at 4, old rows 4 to 9 become 5 to 10 and planned_ becomes 11; the empty Row at 4 is
// then planned.
void FleetPlanner::rowInserted(int r) {
    rows_.insert(rows_.begin() + r, Row{});
    if (r >= planned_)
        return;
    ++planned_;
    // The rows after it moved down one.
    renumberFrom(static_cast<std::size_t>(r) + 1);
    indexAll();
    planRow(r, true);
}

void FleetPlanner::rowRemoved(int r) {
    // Taken before the row is erased: the next row of that name may now have it. The -1 below
    // excepts no row.
    const QString claim = rows_[static_cast<std::size_t>(r)].claim;
    rows_.erase(rows_.begin() + r);
    if (r >= planned_)
        return;
    --planned_;
    renumberFrom(static_cast<std::size_t>(r));
    indexAll();
    replanClaimants(claim, -1);
}

void FleetPlanner::readFolderAgain() {
    if (QFileInfo(folder_).isDir())
        record_ = readFleetRecord(folder_);
    else
        record_ = {fleetRecordPath(folder_),
                   FleetRecordFault::Missing,
                   QStringLiteral("is missing"),
                   {},
                   {}};
    // Makes every row's settled out of date at once. The first reading is 1, so a settled of 0
    // never matches.
    ++reading_;
    // Whether a profile is the base or the sheet is a question of the
    // folder too.
    sourceFiles_ = FleetSourceFiles(sources_);
    if (!rows_.empty())
        planAll();
}

bool FleetPlanner::pending(const Row& row) const {
    return row.vessel && (!row.made || row.settled != reading_);
}

// Touches only its own row and the cache, which has its own lock. A FileError is kept in the row
// rather than thrown, so the other rows are still read and the caller decides what to do with it.
void FleetPlanner::prepare(Row& row) {
    FleetVessel& vessel = *row.vessel;
    if (!row.made) {
        vessel.bytes = writeProfile(vessel.document.image, vessel.document.label);
        row.made = true;
    }
    row.fetched.reset();
    row.readError.reset();
    try {
        row.fetched = profiles_.read(vessel.path);
    } catch (const FileError& e) {
        row.readError = e;
    }
}

// After a failed read there is nothing fetched, and the vessel is settled as if the folder had no
// such profile; only readError tells the two apart. The row counts as settled all the same, so the
// read is not tried again until the folder is read again or the row is planned again.
void FleetPlanner::settle(Row& row) {
    FleetVessel& vessel = *row.vessel;
    row.handChange.reset();
    vessel.current.reset();
    vessel.sha256.clear();
    std::optional<QByteArray> currentHash;
    if (row.fetched) {
        // The profile as the sheet makes it is kept once, not twice.
        if (row.fetched->bytes == vessel.bytes)
            profiles_.share(vessel.path, vessel.bytes);
        vessel.current = row.fetched->bytes == vessel.bytes ? vessel.bytes : row.fetched->bytes;
        currentHash = row.fetched->sha256;
        row.fetched.reset();
    }
    row.handChange = settleFleetVessel(vessel, currentHash, record_, sheet_);
    row.settled = reading_;
}

void FleetPlanner::complete(int r) {
    reach(r);
    Row& row = rows_[static_cast<std::size_t>(r)];
    if (!pending(row))
        return;
    prepare(row);
    settle(row);
}

// The pointer is into rows_: it holds only until the row is planned again or a row is put in or
// taken out.
const FleetVessel* FleetPlanner::vessel(int r) {
    if (r <= 0 || static_cast<std::size_t>(r) >= rows_.size())
        return nullptr;
    complete(r);
    const Row& row = rows_[static_cast<std::size_t>(r)];
    return row.vessel ? &*row.vessel : nullptr;
}

QString FleetPlanner::readProblem(int r) {
    if (!vessel(r))
        return {};
    const Row& row = rows_[static_cast<std::size_t>(r)];
    return row.readError ? QString::fromUtf8(row.readError->what()) : QString();
}

std::vector<FleetProblem> FleetPlanner::problems(int r) {
    if (r <= 0 || static_cast<std::size_t>(r) >= rows_.size())
        return {};
    complete(r);
    const Row& row = rows_[static_cast<std::size_t>(r)];
    std::vector<FleetProblem> found = row.problems;
    if (!row.vessel)
        return found;
    for (int k = 0; k < 2; ++k) {
        if (row.identities[k].isEmpty())
            continue;
        // Looked up when asked for, since other rows' edits change the answer. If rows 2, 5 and 8
        // carry one MMSI, 5 and 8 are each refused against row 2, and row 2 has no such problem.
        const int first = *identities_[k].value(row.identities[k]).begin();
        if (first < r)
            found.push_back(sharedIdentityProblem(sheet_, header_, IdentityKeys[k], *row.vessel,
                                                  *rows_[static_cast<std::size_t>(first)].vessel));
    }
    if (std::optional<FleetProblem> warning = mmsiKindProblem(sheet_, header_, *row.vessel))
        found.push_back(std::move(*warning));
    if (row.handChange)
        found.push_back(*row.handChange);
    return found;
}

FleetPlan FleetPlanner::plan() {
    FleetPlan plan;
    plan.folder = folder_;
    plan.header = header_;
    plan.record = record_;
    plan.problems = baseProblems_;
    reach(static_cast<int>(rows_.size()) - 1);
    // The profiles not yet made or compared: made and read on a few threads,
    // each row by one, then compared here.
    std::vector<Row*> waiting;
    for (Row& row : rows_)
        if (pending(row))
            waiting.push_back(&row);
    // One thread for each 64 rows begun, up to the processor's count and at most 8: 100 waiting
    // rows take 2 threads, 1000 take 8 where there are as many. hardware_concurrency may give 0,
    // which counts as 1.
    const std::size_t threads = std::min<std::size_t>(
        waiting.size() / 64 + 1, std::clamp(std::thread::hardware_concurrency(), 1U, 8U));
    const auto prepareOne = [&](std::size_t i) { prepare(*waiting[i]); };
    eachInParallel(waiting.size(), prepareOne, threads);
    for (Row* row : waiting)
        settle(*row);
    for (std::size_t r = 1; r < rows_.size(); ++r) {
        if (rows_[r].blank)
            continue;
        std::vector<FleetProblem> problems = this->problems(static_cast<int>(r));
        // Thrown here, not while reading, so the error given is the first in the sheet's order,
        // whichever thread met one first.
        if (rows_[r].readError)
            throw *rows_[r].readError;
        plan.problems.insert(plan.problems.end(), std::make_move_iterator(problems.begin()),
                             std::make_move_iterator(problems.end()));
        if (rows_[r].vessel)
            plan.vessels.push_back(*rows_[r].vessel);
    }
    // Asked only now because it needs the plan's vessels, but placed right after the base's
    // problems and before those of the rows.
    if (std::optional<FleetProblem> problem = recordFaultProblem(plan))
        plan.problems.insert(plan.problems.begin() +
                                 static_cast<std::ptrdiff_t>(baseProblems_.size()),
                             std::move(*problem));
    // Holds the files of vessels only, so an existing file whose row was refused is listed among
    // filesWithoutRow.
    QSet<QString> made;
    for (const FleetVessel& vessel : plan.vessels)
        made.insert(vessel.fileName);
    for (const QString& file :
         QDir(folder_).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name))
        if (!made.contains(file))
            plan.filesWithoutRow << file;
    return plan;
}
