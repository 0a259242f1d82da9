// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "config_image.h"
#include "profile.h"
#include "settings_file.h"

#include <QString>

#include <optional>

#include <cstdint>
#include <vector>

class SerialPortControl;

// The steps of a session with the radio's settings that the window and the
// command line share: where the image comes from at start, what start-up
// makes of it, Send, and the close that saves it.

// Fills image from the settings file at path, or copies DefaultImage into it
// when there is none. What a killed save left beside the file is removed
// first (removeStaleTemporaryFiles). Throws std::runtime_error, image untouched, when the
// file exists but cannot be read.
void loadSettingsOrDefault(const QString& path, TConfigImage& image);

// The same for a settings file named by the user, an image or a profile by
// its content. Returns the form to save it in: the one read, or for a file
// that does not exist yet the one its name asks for. Throws ProfileError,
// image untouched, for a profile that cannot be read.
SettingsForm loadSettingsFileOrDefault(const QString& path, TConfigImage& image);

// The image as it stands once the window was filled from it: filling the
// controls writes a few values back. Power bytes of entries 0-4: any
// nonzero byte becomes 1 (the row shows Low, whose click stores 1); a band
// plan above 8 becomes 8 (the last item); a mode of 4 or more becomes 3
// (the last item). Every other byte stays as it was, out-of-range ones too.
TConfigImage normalisedAtStart(TConfigImage image);

// Copies the image bytes that go out (0-95) into the frame; the frame's last
// two bytes are never written.
void fillTxBuffer(std::vector<std::uint8_t>& txBuffer, const TConfigImage& image);

// Send: closes the port if it is open, opens it again, fills txBuffer from
// the image and hands the whole frame to the port. The port stays open.
// Throws std::runtime_error at the step that fails.
void sendImage(SerialPortControl& port, const TConfigImage& image,
               std::vector<std::uint8_t>& txBuffer);

// What a port that fails to close does to the save after it.
enum class PortCloseFailure {
    StopsTheSave, // the failure is thrown, nothing is saved
    IsPassedOver, // the image is saved all the same
};

// The close of a session: closes the port if it is open, then saves the
// image to the settings file at path. Throws std::runtime_error on a
// failed save, and on a failed close when onPortFailure stops the save.
// A failed save also writes the fallback copy (saveFallbackCopy); when that
// worked, the failure's text ends with a sentence naming the copy and how to
// go on with it.
void closePortAndSave(SerialPortControl& port, const QString& path, const TConfigImage& image,
                      PortCloseFailure onPortFailure);
// The same, saving the image in the form given.
void closePortAndSave(SerialPortControl& port, const QString& path, const TConfigImage& image,
                      SettingsForm form, PortCloseFailure onPortFailure);

// Where the settings go when their own file cannot be written: the user's
// own data folder for the program (~/.local/share/Veskal on Linux,
// %LOCALAPPDATA%\Veskal on Windows) under the file's own name. Empty when
// the system names no such folder.
QString fallbackCopyPath(const QString& path);

// Writes the image in the given form to fallbackCopyPath(path), atomically,
// replacing an earlier copy. Returns the copy's path, or nothing when it
// could not be written either (or would be the file itself).
std::optional<QString> saveFallbackCopy(const QString& path, const TConfigImage& image,
                                        SettingsForm form);
