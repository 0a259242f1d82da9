// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings_lock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
// The settings file's one name: links resolved, and for a file that does
// not exist yet its folder's. Windows' file names ignore case.
QString canonicalName(const QString& settingsPath) {
    const QFileInfo file(settingsPath);
    QString name = file.canonicalFilePath();
    if (name.isEmpty()) {
        const QString folder = file.absoluteDir().canonicalPath();
        name = folder.isEmpty() ? file.absoluteFilePath()
                                : folder + QLatin1Char('/') + file.fileName();
    }
#ifdef Q_OS_WIN
    name = name.toLower();
#endif
    return name;
}

// The user's own name goes into the lock's name too: the temporary folder
// is shared with other users, whose locks are not ours to meet.
QString userName() {
    const QString home = QDir::homePath();
    return qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME", home));
}
} // namespace

SettingsLock::SettingsLock(const QString& settingsPath, const QString& lockFolder)
    : lock_(lockFilePath(settingsPath, lockFolder)) {
    // Held for the whole run, so never stale by age; only by a dead process.
    lock_.setStaleLockTime(0);
    if (!lock_.tryLock(0))
        heldElsewhere_ = lock_.error() == QLockFile::LockFailedError;
}

QString SettingsLock::defaultFolder() {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (!runtime.isEmpty())
            return runtime;
    }
    return QDir::tempPath();
}

QString SettingsLock::lockFilePath(const QString& settingsPath, const QString& folder) {
    const QByteArray key = (userName() + QLatin1Char('\n') + canonicalName(settingsPath)).toUtf8();
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32));
    return QDir(folder).filePath(QStringLiteral("Veskal-%1.lock").arg(hash));
}
