// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The profiles of a fleet's folder as last read, each read again only when
// its size or its times on disk changed: a fleet window of thousands of
// vessels looks at each file, and reads only those that changed. Safe to
// use from several threads at once.

#include <QByteArray>
#include <QHash>
#include <QString>

#include <mutex>
#include <optional>

class FleetProfileCache {
public:
    struct Profile {
        QByteArray bytes;
        QByteArray sha256; // fleetRecordHash(bytes)
    };

    // The profile at path as it is now; nothing when there is no file of
    // that name (as planFleet: only a regular file, or a link to one, is a
    // profile). Throws FileError when it cannot be read.
    std::optional<Profile> read(const QString& path);
    // Keeps bytes, equal to what was read of path, in place of its copy.
    void share(const QString& path, const QByteArray& bytes);
    // Forgets every file: each is read again at its next read.
    void clear();

private:
    struct Entry {
        qint64 size = 0;
        qint64 modified = 0; // ms since the epoch
        qint64 changed = 0;  // the metadata's change, ms since the epoch
        qint64 readAt = 0;   // when it was read, ms since the epoch
        Profile profile;
    };
    std::mutex lock_; // over entries_
    QHash<QString, Entry> entries_;
};
