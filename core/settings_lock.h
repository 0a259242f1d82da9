// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLockFile>
#include <QString>

// One window per settings file: two windows on one file would each save
// their own edits at close, and the last would silently undo the other's.
// The lock is a file in the user's runtime folder (the temporary folder
// where there is none), named after the settings file's canonical path, so
// it works beside a settings file in a folder nobody may write, and two
// names for one file (links, "..") meet at one lock. A lock left by a
// program that ended without releasing it (killed, a power cut) is taken
// over: its process is no longer running.
class SettingsLock {
public:
    // Tries to take the lock of the settings file at settingsPath; it is held
    // while this object lives. lockFolder is where lock files go.
    explicit SettingsLock(const QString& settingsPath, const QString& lockFolder = defaultFolder());
    SettingsLock(const SettingsLock&) = delete;
    SettingsLock& operator=(const SettingsLock&) = delete;

    // True when another running program holds the file. False when the lock
    // was taken, and also when no lock file could be made at all (the
    // folder cannot be written): the file is then used without a lock
    // rather than not at all.
    bool heldElsewhere() const { return heldElsewhere_; }

    // The user's runtime folder where the session gives one
    // (XDG_RUNTIME_DIR), the temporary folder otherwise.
    static QString defaultFolder();
    // The lock file for a settings file, in folder.
    static QString lockFilePath(const QString& settingsPath, const QString& folder);

private:
    QLockFile lock_;
    bool heldElsewhere_ = false;
};
