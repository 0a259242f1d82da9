// SPDX-License-Identifier: GPL-3.0-or-later
#include "fleet_profile_cache.h"

#include "fleet_record.h"
#include "settings_file.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>

namespace {
// A file changed this close to its reading may change again within the
// times' resolution without its times showing it: read again.
constexpr qint64 SettlingMs = 2000;
} // namespace

// Size and times are taken before the bytes, so a change made during the read shows as a mismatch
// at the next call. The lock is not held while reading and hashing, which lets threads read
// different files at once.
std::optional<FleetProfileCache::Profile> FleetProfileCache::read(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile()) {
        const std::lock_guard<std::mutex> guard(lock_);
        entries_.remove(path);
        return std::nullopt;
    }
    const qint64 size = info.size();
    const qint64 modified = info.lastModified().toMSecsSinceEpoch();
    const qint64 changed = info.metadataChangeTime().toMSecsSinceEpoch();
    {
        const std::lock_guard<std::mutex> guard(lock_);
        if (const auto known = entries_.constFind(path); known != entries_.constEnd()) {
            const Entry& entry = *known;
            // A file changed at 10000 ms and read at 11500 is read again next time, as 1500 is
            // within SettlingMs; once read at 15000 it is served from here while its size and
            // times stay the same.
            if (entry.size == size && entry.modified == modified && entry.changed == changed &&
                entry.readAt - std::max(modified, changed) > SettlingMs)
                return entry.profile;
        }
    }
    Entry entry;
    entry.size = size;
    entry.modified = modified;
    entry.changed = changed;
    entry.readAt = QDateTime::currentMSecsSinceEpoch();
    entry.profile.bytes = readNamedFile(path);
    entry.profile.sha256 = fleetRecordHash(entry.profile.bytes);
    const std::lock_guard<std::mutex> guard(lock_);
    entries_.insert(path, entry);
    return entry.profile;
}

void FleetProfileCache::clear() {
    const std::lock_guard<std::mutex> guard(lock_);
    entries_.clear();
}

// QByteArray shares its buffer between copies, so the cache then holds no second one. An entry
// that meanwhile has other bytes is left alone, which keeps its sha256 true.
void FleetProfileCache::share(const QString& path, const QByteArray& bytes) {
    const std::lock_guard<std::mutex> guard(lock_);
    if (const auto known = entries_.find(path);
        known != entries_.end() && known->profile.bytes == bytes)
        known->profile.bytes = bytes;
}
