// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings_location.h"

#include "settings_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool settingsInUserFolder() {
#ifdef VESKAL_SETTINGS_IN_USER_FOLDER
    return true;
#else
    return false;
#endif
}

QString userConfigFolder() {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative path is to be passed over, as if the variable were unset.
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(config + QStringLiteral("/veskal/"));
}

QString userSettingsPath() {
    return userConfigFolder() + QLatin1Char('/') + QLatin1String(SettingsFileName);
}

bool isUserSettingsFile(const QString& path) {
    return settingsInUserFolder() && path == userSettingsPath();
}

QString saveRemedy(const QString& path) {
    if (isUserSettingsFile(path))
        return QStringLiteral("or make \"%1\" a folder you can write to")
            .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
    return QStringLiteral("or move Veskal's folder somewhere you can write");
}

void makeUserSettingsFolder(const QString& path) {
    if (isUserSettingsFile(path))
        makeUserConfigFolder();
}

void makeUserConfigFolder() {
    // Made for the user's eyes only, as configuration folders are. A folder
    // that cannot be made shows itself in the save that follows.
    const QString folder = userConfigFolder();
    const QString config = QFileInfo(folder).absolutePath();
    const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    if (!QFileInfo::exists(config) && makeFolderOnDisk(config))
        QFile::setPermissions(config, ownerOnly);
    if (!QFileInfo::exists(folder) && QDir().mkdir(folder, ownerOnly)) {
        try {
            syncFolder(config, folder); // its name on the disk with what is saved in it
        } catch (const FileError&) {
            // Shows itself in the save that follows, if at all.
        }
    }
}
