// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "profile_label.h"
#include "settings_file.h"

#include <QString>

// The settings file the window uses when none is named: Veskal.Dat in the
// executable's folder (exeDir ends in the path separator), or for the
// program built for a system-wide package the user's own file
// (settings_location.h). The one place that says where the default file
// lives.
QString defaultSettingsPath(const QString& exeDir);

// Where a window's settings come from and go to, decided once at start-up:
// the file; the rule its content is read under (a file the user named is an
// image or a profile by its content, and anything else is refused; the
// default file is always an image); and, once it is loaded, the form it is
// saved in, with a profile's vessel name and notes, which are written back
// with it. The lock, the load, the close, the session's end and its
// checkpoint all take it.
struct SettingsSource {
    QString path;
    ContentRule rule = ContentRule::DefaultFile;
    SettingsForm form = SettingsForm::Image;
    ProfileLabel label = {};
};

// The source for a run: namedFile (an absolute path) when one was given,
// else the default file beside the executable at exePath.
SettingsSource settingsSource(const QString& exePath, const QString& namedFile);
