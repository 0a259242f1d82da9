// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings_source.h"

#include "settings_file.h"
#include "settings_location.h"

#include <QFileInfo>

QString defaultSettingsPath(const QString& exeDir) {
    return settingsInUserFolder() ? userSettingsPath() : settingsPath(exeDir);
}

SettingsSource settingsSource(const QString& exePath, const QString& namedFile) {
    SettingsSource source;
    const bool named = !namedFile.isEmpty();
    source.rule = named ? ContentRule::NamedFile : ContentRule::DefaultFile;
    source.path = named ? namedFile
                        : defaultSettingsPath(QFileInfo(exePath).absolutePath() + QLatin1Char('/'));
    // The default file is always an image; a named one that does not exist
    // yet is made in the form its name asks for.
    source.form = named ? formForNewFile(source.path) : SettingsForm::Image;
    return source;
}
