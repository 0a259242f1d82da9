// SPDX-License-Identifier: GPL-3.0-or-later
#include "lock_platform.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QStandardPaths>

#include <memory>

// On Windows the lock file stays open, and so cannot be removed, for as long
// as its program runs. A lock file that can be removed is one that nobody
// holds, whatever it says (an empty one from a start cut off before it was
// filled in).

struct LockFile::Held {
    explicit Held(const QString& path) : lock(path) {}
    // Let go after the lock, so that a command that then has it finds the
    // lock free, not a window's.
    std::unique_ptr<QLockFile> command;
    QLockFile lock;
};

namespace {
// Takes lock, taking over a lock file that nobody holds.
bool take(QLockFile& lock) {
    // Held for the whole run, so never stale by age; only when nobody holds it.
    lock.setStaleLockTime(0);
    return lock.tryLock(0) || (lock.error() == QLockFile::LockFailedError &&
                               lock.removeStaleLockFile() && lock.tryLock(0));
}
} // namespace

// A command takes a second lock file first, the lock's name and
// ".command", and then the lock itself: a command that cannot have the
// first knows another command holds the file; one that has the first but not
// the lock knows a window holds it.
LockFile::LockFile(const QString& folder, const QString& name, Holder holder) {
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name);
    auto held = std::make_unique<Held>(path);
    if (holder == Holder::Command) {
        held->command = std::make_unique<QLockFile>(path + QStringLiteral(".command"));
        if (!take(*held->command)) {
            if (held->command->error() == QLockFile::LockFailedError) {
                outcome_ = Outcome::HeldElsewhere;
                holder_ = Holder::Command;
            } else {
                problem_ = QStringLiteral("the lock file \"%1\" cannot be made")
                               .arg(QDir::toNativeSeparators(path + QStringLiteral(".command")));
            }
            return;
        }
    }
    if (take(held->lock)) {
        held_ = std::move(held);
        outcome_ = Outcome::Taken;
    } else if (held->lock.error() == QLockFile::LockFailedError) {
        outcome_ = Outcome::HeldElsewhere;
        holder_ = Holder::Window;
    } else {
        problem_ = QStringLiteral("the lock file \"%1\" cannot be made")
                       .arg(QDir::toNativeSeparators(path));
    }
}

LockFile::~LockFile() = default;

bool LockFile::isHeld(const QString& folder, const QString& name) {
    const QString path = QDir(folder).filePath(name);
    // A lock file nobody keeps open is left over, and goes.
    return QFile::exists(path) && !QFile::remove(path);
}

QString defaultLockFolder() {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (!runtime.isEmpty())
            return runtime;
    }
    return QDir::tempPath();
}

QString comparableFileName(const QString& name) {
    return name.toLower();
}
