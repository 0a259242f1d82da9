// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings_lock.h"

#include "lock_platform.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace {
// The settings file's one name: links resolved, and for a file that does
// not exist yet its folder's, as the system compares names.
QString canonicalName(const QString& settingsPath) {
    const QFileInfo file(settingsPath);
    QString name = file.canonicalFilePath();
    if (name.isEmpty()) {
        const QString folder = file.absoluteDir().canonicalPath();
        name = folder.isEmpty() ? file.absoluteFilePath()
                                : folder + QLatin1Char('/') + file.fileName();
    }
    return comparableFileName(name);
}

// The user's own name goes into the lock's name too, so that two users who
// share a lock folder never meet each other's locks.
QString userName() {
    const QString home = QDir::homePath();
    return qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME", home));
}

QString lockFileName(const QString& settingsPath) {
    const QByteArray key = (userName() + QLatin1Char('\n') + canonicalName(settingsPath)).toUtf8();
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32));
    return QStringLiteral("Veskal-%1.lock").arg(hash);
}
} // namespace

SettingsLock::SettingsLock(const QString& settingsPath, const QString& lockFolder, Holder holder)
    : lock_(std::make_unique<LockFile>(lockFolder, lockFileName(settingsPath),
                                       holder == Holder::Command ? LockFile::Holder::Command
                                                                 : LockFile::Holder::Window)),
      filePath_(lockFilePath(settingsPath, lockFolder)) {
    heldElsewhere_ = lock_->outcome() == LockFile::Outcome::HeldElsewhere;
    holder_ = lock_->holder() == LockFile::Holder::Command ? Holder::Command : Holder::Window;
    if (lock_->outcome() == LockFile::Outcome::Unavailable)
        problem_ = lock_->problem();
}

SettingsLock::~SettingsLock() = default;

bool SettingsLock::isHeld(const QString& settingsPath, const QString& lockFolder) {
    return LockFile::isHeld(lockFolder, lockFileName(settingsPath));
}

QString SettingsLock::defaultFolder() {
    return defaultLockFolder();
}

QString SettingsLock::lockFilePath(const QString& settingsPath, const QString& folder) {
    return QDir(folder).filePath(lockFileName(settingsPath));
}

std::unique_ptr<SettingsLock> takeCommandLock(const QString& settingsPath) {
    // Another command holds a file only while it writes it: it is waited
    // for, a little. A window holds it for its whole run: it is refused at once.
    constexpr auto CommandLockWait = std::chrono::seconds(2);
    const auto giveUp = std::chrono::steady_clock::now() + CommandLockWait;
    for (;;) {
        auto lock = std::make_unique<SettingsLock>(settingsPath, SettingsLock::defaultFolder(),
                                                   SettingsLock::Holder::Command);
        if (!lock->heldElsewhere())
            return lock;
        if (lock->holder() == SettingsLock::Holder::Window)
            throw std::runtime_error(QStringLiteral("%1 is open in a Veskal window: close it first")
                                         .arg(settingsPath)
                                         .toStdString());
        if (std::chrono::steady_clock::now() >= giveUp)
            throw std::runtime_error(
                QStringLiteral("%1 is being changed by another veskal-cli: try again once it "
                               "has ended")
                    .arg(settingsPath)
                    .toStdString());
        lock.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
