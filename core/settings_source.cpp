// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings_source.h"

#include "settings_file.h"

QString defaultSettingsPath(const QString& exeDir) {
    return settingsPath(exeDir);
}
