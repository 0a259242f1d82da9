// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <memory>

class LockFile;

// One window per settings file: two windows on one file would each save
// their own edits at close, and the last would silently undo the other's.
// The lock is a file in a folder of the user's alone (the session's runtime
// folder, else one of the user's own in the temporary folder), named after
// the settings file's canonical path, so it works beside a settings file in
// a folder nobody may write, and two names for one file (links, "..") meet
// at one lock. Only a running program holds a lock: one left by a program
// that ended without releasing it (killed, a power cut, a full disk while
// it was being made) is taken over, whatever the file holds.
class SettingsLock {
public:
    // Who takes it: a window holds it for its whole run, a command of
    // veskal-cli only while it writes.
    enum class Holder { Window, Command };

    // Tries to take the lock of the settings file at settingsPath; it is held
    // while this object lives. lockFolder is where lock files go.
    explicit SettingsLock(const QString& settingsPath, const QString& lockFolder = defaultFolder(),
                          Holder holder = Holder::Window);
    ~SettingsLock();
    SettingsLock(const SettingsLock&) = delete;
    SettingsLock& operator=(const SettingsLock&) = delete;

    // True when another running program holds the file. False when the lock
    // was taken, and also when no lock could be had at all (see problem()):
    // the file is then used without a lock rather than not at all.
    bool heldElsewhere() const { return heldElsewhere_; }
    // Who holds it, when it is held elsewhere.
    Holder holder() const { return holder_; }

    // Why the settings are used without a lock although nobody else holds
    // one (the lock folder cannot be written, or is not the user's alone; a
    // link, a pipe or another user's file stands at the lock's name); empty
    // when the lock was taken or is held elsewhere.
    QString problem() const { return problem_; }

    // The lock file of these settings.
    QString filePath() const { return filePath_; }

    // Whether a running program holds the lock of the settings file at
    // settingsPath, without taking it.
    static bool isHeld(const QString& settingsPath, const QString& lockFolder = defaultFolder());

    // The user's private folder for locks: the session's runtime folder
    // (XDG_RUNTIME_DIR) where it is the user's alone, else a folder named
    // after the user in the temporary folder, made when a lock is taken.
    static QString defaultFolder();
    // The lock file for a settings file, in folder.
    static QString lockFilePath(const QString& settingsPath, const QString& folder);

private:
    std::unique_ptr<LockFile> lock_;
    QString filePath_;
    QString problem_;
    bool heldElsewhere_ = false;
    Holder holder_ = Holder::Window;
};

// The lock a command takes while it writes the file at settingsPath: a
// window's is refused at once ("... is open in a Veskal window: close it
// first"), another command's, held only while that command writes, is
// waited for, about two seconds, before "... is being changed by another
// veskal-cli: try again once it has ended". Throws std::runtime_error with
// those words. A lock that cannot be had at all gives one whose problem()
// says why, and the file is written without it.
std::unique_ptr<SettingsLock> takeCommandLock(const QString& settingsPath);
