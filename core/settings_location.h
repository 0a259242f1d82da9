// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Where the settings file lives when none is named on the command line.
//
// The portable program (the build folder, a folder it was installed into,
// the Windows zip and installer) keeps Veskal.Dat beside its executable.
// The program built for a system-wide package lives where no user can
// write, so it keeps each user's own Veskal.Dat in that user's
// configuration folder: $XDG_CONFIG_HOME/veskal, or ~/.config/veskal. Which
// of the two is decided when the program is built (the CMake option
// VESKAL_SYSTEM_PACKAGE), never guessed at run time.

// Whether this build keeps the settings in the user's configuration folder.
bool settingsInUserFolder();

// The user's configuration folder, $XDG_CONFIG_HOME/veskal, with ~/.config
// in place of a variable that is unset, empty or not absolute: the packaged
// program's Veskal.Dat and, but on Windows, the fleet window's own settings.
QString userConfigFolder();

// The user's own settings file, Veskal.Dat in userConfigFolder().
QString userSettingsPath();

// Whether path is this user's own settings file of the packaged program.
bool isUserSettingsFile(const QString& path);

// After a failed save to path, what the user can do so that the next save
// reaches it, as the end of a sentence: the portable program's folder can
// be moved somewhere writable, the packaged program's cannot, so there it
// is the user's settings folder that must be made writable again.
QString saveRemedy(const QString& path);

// Before a save to path: where path is the user's own settings file of the
// packaged program, creates its folder when it is missing, so that the
// first close makes it. Anything else is left to the save: the folder of a
// named file or of the portable program's file is the user's to make.
void makeUserSettingsFolder(const QString& path);

// Creates userConfigFolder(), and the configuration folder above it, for
// the user's eyes only, where they are missing; a folder that cannot be
// made shows itself in the save that follows.
void makeUserConfigFolder();
