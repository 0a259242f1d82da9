// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The making of a fleet's profiles: from a base profile and a sheet, one
// profile a row in a folder, the base's settings with the row's values over
// them. Planned first, every row checked, nothing written; then written in
// one step with the fleet's record. `veskal-cli fleet` and a fleet window
// both call this: the same bytes, the same refusals, the same words.

#include "fleet_record.h"
#include "fleet_sheet.h"
#include "settings_file.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// What a vessel's profile in the folder is, against what fleet last wrote
// there (the fleet's record).
enum class VesselState {
    New,           // no profile of that name in the folder yet
    AsWritten,     // as fleet wrote it last (the record's SHA-256)
    ChangedByHand, // changed since fleet wrote it, or a file fleet never
                   // wrote while the folder has a record
    Unrecorded     // a profile in a folder without a record (made before
                   // fleet kept one): fleet writes over it, as it always did
};

// One vessel the sheet makes.
struct FleetVessel {
    QString name;                      // the name cell
    QString fileName;                  // name + ".json"
    QString path;                      // in the folder
    int row = 0;                       // its row's index in Sheet::rows
    int line = 0;                      // the line of the sheet its row starts on
    SettingsDocument document;         // the base with the row over it
    QByteArray bytes;                  // the profile as fleet writes it
    std::optional<QByteArray> current; // the profile in the folder now
    VesselState state = VesselState::New;

    // The profile in the folder is not yet these bytes.
    bool changes() const { return !current || *current != bytes; }
};

// A problem of the sheet, of a row or of the base, in words.
struct FleetProblem {
    enum class Kind {
        BadCell,         // a cell the sheet's rules refuse (sheetCellProblem)
        BadRow,          // a row that makes no vessel: no name, a name given
                         // twice, too many cells, its file the base or the sheet
        SharedIdentity,  // two vessels would carry one MMSI or ATIS identity
        BaseIdentity,    // the base holds an identity, which every vessel would get
        NotShipStation,  // an MMSI of another kind of station (a warning)
        MidNotAllocated, // an MMSI whose MID is allocated to no country (a warning)
        NoMmsi,          // the vessel would have no MMSI (a warning)
        ChangedByHand,   // its profile was changed since fleet wrote it
    };
    Kind kind;
    int row = -1;    // the row's index in Sheet::rows; -1: the base, or the sheet as a whole
    int line = 0;    // the sheet's line; 0 for the base
    QString column;  // the column's heading; empty when none
    QString value;   // the cell's value
    QString message; // the whole message: the place, the value, what is wrong, what to do
    // A refusal stops fleet (ChangedByHand only without --force); the rest
    // are warnings that fleet prints and goes on.
    bool refuses() const {
        return kind != Kind::NotShipStation && kind != Kind::MidNotAllocated &&
               kind != Kind::NoMmsi;
    }
};

// All that fleet would do, found before anything is written.
struct FleetPlan {
    QString folder;
    SheetHeader header;
    std::vector<FleetVessel> vessels;   // in the sheet's row order
    std::vector<FleetProblem> problems; // the base's first, then by row and column
    QStringList filesWithoutRow;        // *.json in the folder that no row makes, by name
    std::optional<FleetRecord> record;  // the folder's record as it was read

    // The first problem that stops fleet; nothing when it may write. With
    // overwriteHandChanges (--force) a profile changed by hand does not.
    const FleetProblem* firstRefusal(bool overwriteHandChanges = false) const;
    // The vessels whose profile was changed since fleet wrote it.
    std::vector<const FleetVessel*> changedByHand() const;
};

// The files a fleet is made from: their paths, to refuse a row whose
// profile would be one of them; empty for standard input.
struct FleetSources {
    QString basePath;
    QString sheetPath;
};

// Plans the fleet of base and sheet in folder: every row checked by the
// sheet's rules, each vessel's profile made, each compared with the one in
// the folder and with the folder's record. Nothing is written. Throws
// SheetError when the sheet cannot be used at all (its header), FileError
// when the folder's files cannot be read; every other problem is in the
// plan.
FleetPlan planFleet(const SettingsDocument& base, const Sheet& sheet, const QString& folder,
                    const FleetSources& sources = {});

// For a vessel changed by hand: "aurora.json (line 3) was changed since
// fleet wrote it: mmsi 211234571 in the file, 211234570 from the sheet".
// The fields are those that differ between the file and what fleet would
// write now.
QString handChangeText(const FleetVessel& vessel);

// What writing a plan did.
struct FleetWriteOutcome {
    std::size_t written = 0;   // profiles written
    std::size_t unchanged = 0; // profiles already as the sheet makes them
    QString lockProblem;       // why the profiles were written without a lock; empty when locked
};

// Writes the plan: the profiles that change, all or nothing as far as
// ordinary failures go (writeFilesTogether: each written aside and flushed,
// then each renamed into place under its own lock held only for that
// moment), then the record of every vessel in row order. Refuses (throws
// std::runtime_error with the first refusal's message) a plan that has a
// refusal; overwriteHandChanges lets a profile changed by hand be
// overwritten. Nothing is written while a Veskal window holds one of the
// profiles ("... is open in a Veskal window: close it first"); another
// command's lock is waited for (takeCommandLock). Throws FileError when a
// file cannot be written.
FleetWriteOutcome writeFleet(const FleetPlan& plan, bool overwriteHandChanges = false);
