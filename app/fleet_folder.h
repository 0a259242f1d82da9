// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// A fleet folder as the fleet window and the README's fleet lay it out: the
// base every vessel starts from, the sheet of vessels, the profiles made
// from the two, and the record of the send rounds.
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

    // Makes what is missing, never touching what is there: a base with the
    // default settings (as `veskal-cli new base.json` writes it) and a sheet
    // with no vessel, UTF-8, whose header has the columns a vessel needs
    // first. Throws std::runtime_error naming the file that cannot be made.
    void makeMissing() const;
};

// The header of the sheet a new fleet starts with.
inline constexpr const char* NewSheetHeader = "name,mmsi,atis-mmsi,notes";
