// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QHash>
#include <QString>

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
//
// While fleet writes, a profile about to change has two lines, its old hash
// and its new one, so that the record is true of the folder at every moment
// of the write: a profile is as fleet wrote it when its hash is any of its
// name's lines.

inline constexpr const char* FleetRecordFileName = ".veskal-fleet.sha256";

// The most bytes a record may hold: two lines of some 100 bytes for each of
// tens of thousands of vessels. A larger file is no record fleet wrote.
inline constexpr qint64 FleetRecordSizeLimit = 16 * 1024 * 1024;

struct FleetRecordEntry {
    QString fileName;  // within the folder, such as "aurora.json"
    QByteArray sha256; // 64 lower-case hex digits
};

using FleetRecord = std::vector<FleetRecordEntry>;

// Why the record cannot be trusted, or None for one that can.
enum class FleetRecordFault {
    None,
    Missing,    // no file of its name
    Folder,     // a folder of its name
    Fifo,       // a named pipe: never opened, reading it would wait
    Device,     // a device, or a link to one: never read
    Link,       // a link to a file outside the folder, or to nothing
    Other,      // a socket or anything else that is no file
    Unreadable, // a file that cannot be opened or read
    TooLarge,   // larger than FleetRecordSizeLimit
    Damaged     // a file whose text is not the record's
};

// The folder's record as it was found.
struct FleetRecordReading {
    QString path; // the record's path
    FleetRecordFault fault = FleetRecordFault::Missing;
    QString reason;                          // what is wrong, in words; empty for None
    FleetRecord record;                      // the entries; empty unless fault is None
    QHash<QString, QByteArrayList> hashesOf; // each name's hashes, for holds()

    bool sound() const { return fault == FleetRecordFault::None; }
    // Whether fleet may put a new record in its place: nothing there, or a
    // file of the folder's own (never a folder, a pipe, a device, or what a
    // link points at elsewhere).
    bool placeUsable() const;
    // Whether the record says fleet wrote these bytes as fileName.
    bool holds(const QString& fileName, const QByteArray& sha256) const;
    // The record's file names, each once, in its order.
    std::vector<QString> fileNames() const;
};

// folder + FleetRecordFileName.
QString fleetRecordPath(const QString& folder);

// The lowercase hex SHA-256 of bytes, as the record holds it.
QByteArray fleetRecordHash(const QByteArray& bytes);

// The folder's record, and what is wrong with it. Throws nothing for the
// record's own state: a missing, unreadable or damaged record, or something
// else in its place, is in the reading ("is missing", "is a folder", "is a
// FIFO", "is damaged at line 3: ..."). Only a regular file of the folder is
// read, and only up to FleetRecordSizeLimit bytes.
FleetRecordReading readFleetRecord(const QString& folder);

// Replaces the folder's record with record, as every settings file is
// replaced (saveFileBytes).
void writeFleetRecord(const QString& folder, const FleetRecord& record);

// Removes the record's temporary files that a cut-off write left in folder
// (removeStaleTemporaryFiles).
void removeStaleFleetTemporaries(const QString& folder);

// The record's text: what writeFleetRecord writes.
QByteArray fleetRecordText(const FleetRecord& record);
