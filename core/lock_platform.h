// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How each system keeps a lock file: one source file per system, chosen in
// CMake. On Unix the lock is the system's record lock on the file, which
// goes with the process that held it however it ended; on Windows it is the
// open file, which the system closes the same way. What the file says is
// only for people: an empty or cut-off file that nobody holds is taken over.

#include <QString>

#include <memory>

class LockFile {
public:
    enum class Outcome {
        Taken,         // this program holds it until the object goes
        HeldElsewhere, // a running program holds it
        Unavailable,   // no lock could be had for another reason: problem() says why
    };

    // Who holds a lock: a window, for its whole run, or a command, for the
    // moment it writes.
    enum class Holder { Window, Command };

    // Takes the lock file named name in folder for holder, making the
    // folder where it does not exist yet. Either holder's lock keeps out
    // the other's.
    LockFile(const QString& folder, const QString& name, Holder holder = Holder::Window);
    ~LockFile();
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    Outcome outcome() const { return outcome_; }
    // Who holds the lock when it is HeldElsewhere.
    Holder holder() const { return holder_; }
    QString problem() const { return problem_; }

    // Whether a running program holds that lock file, without taking it.
    static bool isHeld(const QString& folder, const QString& name);

private:
    struct Held;
    std::unique_ptr<Held> held_;
    Outcome outcome_ = Outcome::Unavailable;
    Holder holder_ = Holder::Window;
    QString problem_;
};

// Where the user's lock files go by default.
QString defaultLockFolder();

// A file's name as the system compares names (Windows ignores case).
QString comparableFileName(const QString& name);
