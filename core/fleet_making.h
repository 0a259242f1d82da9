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
    Unrecorded     // a profile in a folder whose record is missing or cannot
                   // be trusted: it may hold a hand edit, so fleet changes it
                   // only when told to (--force, or --adopt to keep it)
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
    QByteArray sha256; // fleetRecordHash(bytes), when the plan had it; empty when not
    VesselState state = VesselState::New;
    // Of a profile changed by hand: the fields that differ from the sheet's
    // only because the base changed since fleet wrote it (the record holds
    // the profile with these as the file has them), which are no hand edit.
    QStringList baseChanges;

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
        RecordFault,     // the folder's record cannot be trusted (or be
                         // replaced) while profiles would change
    };
    Kind kind;
    int row = -1;    // the row's index in Sheet::rows; -1: the base, or the sheet as a whole
    int line = 0;    // the sheet's line; 0 for the base
    QString column;  // the column's heading; empty when none
    QString value;   // the cell's value
    QString message; // the whole message: the place, the value, what is wrong, what to do
    // A refusal stops fleet (ChangedByHand and RecordFault only without
    // --force or --adopt); the rest are warnings that fleet prints and goes
    // on.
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
    FleetRecordReading record;          // the folder's record as it was found

    // The first problem that stops fleet; nothing when it may write. With
    // handEditsAnswered (--force or --adopt given, or to be asked for) a
    // profile changed by hand and a record that cannot be trusted do not.
    const FleetProblem* firstRefusal(bool handEditsAnswered = false) const;
    // The vessels whose profile was changed since fleet wrote it.
    std::vector<const FleetVessel*> changedByHand() const;
    // The vessels whose profile is there and would change while the record
    // cannot be trusted: each may hold a hand edit.
    std::vector<const FleetVessel*> unrecordedChanges() const;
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
// write now, but for its baseChanges, which are named apart as the base's.
QString handChangeText(const FleetVessel& vessel);

// What a save may do with profiles it cannot call fleet's own: those
// changed by hand, and those of a folder whose record cannot be trusted.
enum class FleetOverride {
    None,  // keep them: nothing is written while there are any
    Force, // overwrite them with what the sheet makes (--force, Overwrite)
    Adopt  // keep every profile as it is and record them all as fleet's own
           // (--adopt, "Keep the profiles as they are"): no profile changes
};

// The words a face gives its ways out: the terminal's "run fleet again
// with --adopt", the window's "press Keep the profiles as they are".
struct FleetWays {
    QString adopt; // "run fleet again with --adopt"
    QString force; // "run it with --force"
    QString again; // "run fleet again"
};

// What a save of the plan must do first, decided once for both faces: go
// on, stop with a message, or ask the user (or, in a terminal, stop with
// the question's ways out) about hand edits or about an untrusted record.
struct FleetSaveCheck {
    enum class Verdict {
        Go,          // write
        Refused,     // nothing may be written: message says why
        HandEdits,   // vessels were changed by hand since fleet wrote them
        RecordFault, // the record cannot be trusted: vessels would change
    };
    Verdict verdict = Verdict::Go;
    QString message;                         // Refused, RecordFault: the whole text
    std::vector<const FleetVessel*> vessels; // HandEdits, RecordFault: the profiles in doubt
};
FleetSaveCheck checkFleetSave(const FleetPlan& plan, FleetOverride override, const FleetWays& ways);

// What writing a plan did.
struct FleetWriteOutcome {
    std::size_t written = 0;   // profiles written
    std::size_t unchanged = 0; // profiles already as the sheet makes them
    std::size_t adopted = 0;   // profiles recorded as they are (FleetOverride::Adopt)
    QString lockProblem;       // why the profiles were written without a lock; empty when locked
};

// Writes the plan: the profiles that change, all or nothing as far as
// ordinary failures go (writeFilesTogether: each written aside and flushed,
// then each renamed into place under its own lock held only for that
// moment), with the record of every vessel in row order. The record is
// true at every moment: before the first profile takes its new bytes it
// holds the old and the new hash of each profile that changes, and once
// all are in place only the new. Refuses (throws std::runtime_error with
// checkFleetSave's message) a plan that checkFleetSave does not let go on
// with override. With FleetOverride::Adopt only the record is written, of
// the profiles as they are. Nothing is written while a Veskal window holds
// one of the profiles ("... is open in a Veskal window: close it first");
// another command's lock is waited for (takeCommandLock). Throws FileError
// when a file cannot be written; a failure before the first profile is
// renamed leaves the folder as it was.
FleetWriteOutcome writeFleet(const FleetPlan& plan, FleetOverride override = FleetOverride::None);
