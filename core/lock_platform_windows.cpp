// SPDX-License-Identifier: GPL-3.0-or-later
#include "lock_platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QStandardPaths>

// On Windows the lock file stays open, and so cannot be removed, for as long
// as its program runs. A lock file that can be removed is one that nobody
// holds, whatever it says (an empty one from a start cut off before it was
// filled in).

struct LockFile::Held {
    explicit Held(const QString& path) : lock(path) {}
    QLockFile lock;
};

// The lock file names the program that holds it: a command's says
// "veskal-cli", which tells it from a window's.
const QString CommandName = QStringLiteral("veskal-cli");

LockFile::LockFile(const QString& folder, const QString& name, Holder holder) {
    QDir().mkpath(folder);
    if (holder == Holder::Command)
        QCoreApplication::setApplicationName(CommandName);
    auto held = std::make_unique<Held>(QDir(folder).filePath(name));
    // Held for the whole run, so never stale by age; only when nobody holds it.
    held->lock.setStaleLockTime(0);
    if (held->lock.tryLock(0) || (held->lock.error() == QLockFile::LockFailedError &&
                                  held->lock.removeStaleLockFile() && held->lock.tryLock(0))) {
        held_ = std::move(held);
        outcome_ = Outcome::Taken;
    } else if (held->lock.error() == QLockFile::LockFailedError) {
        outcome_ = Outcome::HeldElsewhere;
        qint64 pid = 0;
        QString host, application;
        holder_ = held->lock.getLockInfo(&pid, &host, &application) && application != CommandName
                      ? Holder::Window
                      : Holder::Command;
    } else {
        problem_ = QStringLiteral("the lock file \"%1\" cannot be made")
                       .arg(QDir::toNativeSeparators(QDir(folder).filePath(name)));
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
