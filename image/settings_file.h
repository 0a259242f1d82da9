// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "config_image.h"

#include <QByteArray>
#include <QString>

// The settings file holds the raw image, nothing else, beside the executable.
inline constexpr const char* SettingsFileName = "Veskal.Dat";

// exeDir + "Veskal.Dat"; exeDir ends in the path separator.
QString settingsPath(const QString& exeDir);

// Fills image from the file if one exists (at most 97 bytes; a short file
// fills only its own bytes) and returns true; returns false, image untouched,
// when there is no file (a directory of that name counts as none).
// Throws std::runtime_error when the file exists but cannot be read.
bool loadSettings(const QString& path, TConfigImage& image);

// Replaces the file at path with exactly these bytes. They go to a temporary
// file in the same folder first, so a failed write keeps the old file whole.
// Where the folder refuses new files but the existing file may be written,
// the file is written over in place instead (on Unix), never emptied on the
// way: a failure leaves its first bytes old or new. A file-size limit makes
// the save fail instead of ending the program. Throws std::runtime_error on failure, its text
// "Cannot create file \"<path>\". <reason>" or "Cannot write file ...".
void saveFileBytes(const QString& path, const QByteArray& bytes);

// Replaces the file with the 97 bytes of image, as saveFileBytes does.
void saveSettings(const QString& path, const TConfigImage& image);

// Removes what a save ended between the naming and the renaming of its
// temporary file leaves beside the file at path: files named like
// "Veskal.Dat.AbCdEf" (the name, a dot, six letters), owned by the user.
// Nothing else, and never the file itself; what cannot be removed stays.
void removeStaleTemporaryFiles(const QString& path);
