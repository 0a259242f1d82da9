// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// What `fleet` wrote last into a fleet's folder: each vessel's profile, in
// the sheet's row order, with the SHA-256 of the bytes as they were written.
// It tells a profile changed by hand since then from one the sheet made, and
// gives a round over the folder the sheet's order.
//
// The record is the file ".veskal-fleet.sha256" in the folder, one line a
// profile in the form sha256sum reads ("<64 hex digits>  <file name>"), so
// that `sha256sum -c .veskal-fleet.sha256` checks the folder too. A dot file:
// a folder stands for its *.json only, so no round takes it for a vessel.

inline constexpr const char* FleetRecordFileName = ".veskal-fleet.sha256";

struct FleetRecordEntry {
    QString fileName;  // within the folder, such as "aurora.json"
    QByteArray sha256; // 64 lower-case hex digits
};

using FleetRecord = std::vector<FleetRecordEntry>;

// folder + FleetRecordFileName.
QString fleetRecordPath(const QString& folder);

// The lowercase hex SHA-256 of bytes, as the record holds it.
QByteArray fleetRecordHash(const QByteArray& bytes);

// The folder's record; nullopt when there is none. A line that is not of
// the record's form (edited by hand, cut off) ends the reading: what came
// before it is the record. Throws FileError when the file exists but cannot
// be read.
std::optional<FleetRecord> readFleetRecord(const QString& folder);

// Replaces the folder's record with record, as every settings file is
// replaced (saveFileBytes).
void writeFleetRecord(const QString& folder, const FleetRecord& record);

// The record's text: what writeFleetRecord writes.
QByteArray fleetRecordText(const FleetRecord& record);
