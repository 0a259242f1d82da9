// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A fleet's plan kept up to date through edits of its sheet, for a window
// over thousands of vessels: an edit plans again only the rows it touched,
// two vessels with one identity are found through an index of every
// planned vessel's identities, rows are planned only as far down the sheet
// as they were asked for (a row's problems are of the rows before it), each
// vessel's profile is made and compared with the folder only when it is
// asked for, and each file of the folder is read
// again only when its size or times changed. What it gives is what
// planFleet gives for the sheet, the base and the folder as they are now:
// the same problems in the same words, the same states.

#include "fleet_making.h"
#include "fleet_planning.h"
#include "fleet_profile_cache.h"

#include <QHash>
#include <QString>

#include <optional>
#include <set>
#include <vector>

class FleetPlanner {
public:
    // Plans every row of sheet but the profiles. The sheet is kept by
    // reference: the caller keeps it and tells of each change. Throws
    // SheetError when the sheet's header cannot be used; a record that
    // cannot be read is in the plan (FleetRecordReading).
    FleetPlanner(const SettingsDocument& base, const Sheet& sheet, const QString& folder,
                 const FleetSources& sources);

    // A new base: every row planned again, the folder read again
    // (readFolderAgain).
    void setBase(const SettingsDocument& base);
    // The sheet's header changed (a column added): every row planned again.
    void headerChanged();
    // The cells of sheet row r changed.
    void rowChanged(int r);
    // A row was put in the sheet at r, or taken out of it from r.
    void rowInserted(int r);
    void rowRemoved(int r);
    // The folder as it is now: its record read again, each profile looked
    // at again when next asked for.
    void readFolderAgain();

    const SheetHeader& header() const { return header_; }
    // The folder's record as last read.
    const FleetRecordReading& record() const { return record_; }
    // The problems of the base.
    const std::vector<FleetProblem>& baseProblems() const { return baseProblems_; }
    // The vessel of sheet row r, its profile made and compared with the
    // folder; null when the row makes none.
    const FleetVessel* vessel(int r);
    // Why the profile of sheet row r could not be read; empty when it was.
    QString readProblem(int r);
    // The problems of sheet row r, in the plan's order.
    std::vector<FleetProblem> problems(int r);
    // The whole plan, as planFleet makes it. Throws FileError when a
    // profile cannot be read.
    FleetPlan plan();

private:
    struct Row {
        bool blank = true;
        QString claim;     // the name (in lower case) the row's file takes; empty for none
        int ownerLine = 0; // the line of the earlier row of that name, as planned; 0 for none
        std::vector<FleetProblem> problems; // its own, from planFleetRow
        std::optional<FleetVessel> vessel;
        QString identities[2]; // the vessel's MMSI and ATIS identity
        bool made = false;     // the vessel's bytes are made
        quint64 settled = 0;   // the folder's reading its state is of; 0 for none
        std::optional<FleetProblem> handChange;
        std::optional<FileError> readError;
        std::optional<FleetProfileCache::Profile> fetched; // read, not yet compared
    };

    // Every row to be planned again, from the first.
    void planAll();
    // Plans the rows up to r that are not yet.
    void reach(int r);
    // Plans row r again; with claimants, also the other rows whose claim on
    // a name it changed.
    void planRow(int r, bool claimants);
    void replanClaimants(const QString& name, int except);
    // Makes row r's profile and compares it with the folder, when not yet.
    void complete(int r);
    // Whether the row's profile is yet to be made or compared.
    bool pending(const Row& row) const;
    // Makes the row's profile and reads the folder's (safe on several
    // threads at once, each with its own rows), then compares the two.
    void prepare(Row& row);
    void settle(Row& row);
    void indexAll();
    // Gives the rows from first on, and what they planned, their place
    // again after a row was put in or taken out before them.
    void renumberFrom(std::size_t first);
    void dropIdentities(int r);
    void addIdentities(int r);
    int ownerLineFor(int r, const QString& name) const;

    SettingsDocument base_;
    const Sheet& sheet_;
    QString folder_;
    FleetSources sources_;
    FleetSourceFiles sourceFiles_;
    SheetHeader header_;
    std::vector<FleetProblem> baseProblems_;
    std::vector<Row> rows_;                       // one a row of the sheet; the header's is blank
    QHash<QString, std::set<int>> names_;         // claim: the rows that claim it
    QHash<QString, std::set<int>> identities_[2]; // MMSI, ATIS: the vessels that carry it
    FleetRecordReading record_;
    int planned_ = 1; // the rows before it are planned
    quint64 reading_ = 0;
    FleetProfileCache profiles_;
};
