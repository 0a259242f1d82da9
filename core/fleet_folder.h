// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "fleet_making.h"
#include "fleet_sheet.h"
#include "send_round.h"
#include "settings_file.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// A fleet folder as the fleet window and the README's fleet lay it out, and
// the file steps on it that are the folder's own. Which unit owns which
// file:
// - base.json, every vessel's start: read here (readBase), made here
//   (makeMissing), edited only by the settings window;
// - vessels.csv, the sheet: read by fleet_sheet (readSheetFile), written
//   here (writeSheet) in the form it was read in, made here;
// - vessels/*.json, the profiles: planned by fleet_making and fleet_planner,
//   written only by writeFleet;
// - vessels/.veskal-fleet.sha256, what fleet wrote: fleet_record, read and
//   written only through planFleet and writeFleet;
// - commissioning.csv, the record of the rounds: send_record.
// veskal-cli fleet takes its files from its arguments instead, and calls
// the same steps on them.
struct FleetFolder {
    QString path; // absolute, without a final separator

    QString basePath() const;    // base.json
    QString sheetPath() const;   // vessels.csv
    QString vesselsPath() const; // vessels/
    QString recordPath() const;  // commissioning.csv

    // The name of a vessel's profile as a round and its record name it,
    // relative to the folder: "vessels/aurora.json".
    static QString profileName(const QString& vessel);

    // What the folder lacks to be a fleet: "base.json", "vessels.csv" or
    // both; empty for a fleet.
    QStringList missing() const;

    // The base, read as a named settings file. Throws FileError, and what
    // the profile reader throws.
    SettingsDocument readBase() const;

    // Writes the sheet back as vessels.csv, in the form it was read in
    // (sheetBytes), atomically.
    void writeSheet(const Sheet& sheet) const;

    // The bytes of commissioning.csv, the record of the rounds, read with a
    // send log's bounds; nothing when there is none. Throws
    // std::runtime_error naming the file when it cannot be read.
    std::optional<QByteArray> readSendRecord() const;

    // The radios of a round over vessels, in their order: each profile read
    // from the folder as a named settings file, and named as a round from
    // the folder names it ("vessels/aurora.json"). Throws FileError.
    static std::vector<RoundRadio> readRoundRadios(const std::vector<FleetVessel>& vessels);

    // Removes what a Save cut off leaves of the sheet's and the fleet
    // record's temporary files (removeStaleTemporaryFiles): only the
    // program's own names, owned by the user.
    void sweepTemporaryFiles() const;

    // Makes what is missing, never touching what is there: a base with the
    // default settings (as `veskal-cli new base.json` writes it) and a sheet
    // with no vessel, UTF-8, whose header has the columns a vessel needs
    // first. Throws std::runtime_error naming the file that cannot be made.
    void makeMissing() const;
};

// The header of the sheet a new fleet starts with.
inline constexpr const char* NewSheetHeader = "name,mmsi,atis-mmsi,notes";
