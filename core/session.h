// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "config_image.h"
#include "profile.h"
#include "settings_file.h"
#include "settings_source.h"

#include <QString>

#include <optional>

#include <cstdint>
#include <stdexcept>
#include <vector>

class SerialPortControl;

// The steps of a session with the radio's settings that the window and the
// command line share: where the image comes from at start, what start-up
// makes of it, Send, and the close that saves it.

// Fills image from the source's file and sets the form it is saved in. A
// file that does not exist yet gives DefaultImage, in the form the source
// has already. What a killed save left beside the file is removed first
// (removeStaleTemporaryFiles). Throws, image and form untouched, when the
// file exists but cannot be read (FileError) and, for a named file, when it
// is a profile that cannot be read (ProfileError) or no settings file at
// all (SettingsContentError).
void loadSettingsOrDefault(SettingsSource& source, TConfigImage& image);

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

// A save that failed while a copy of the settings was saved elsewhere
// (saveFallbackCopy), in its parts: what() is the save's reason followed by
// a sentence naming the copy and how to go on with it, which ends with
// remedy (saveRemedy).
class SavedElsewhere : public std::runtime_error {
public:
    SavedElsewhere(QString reason, QString copy, const QString& remedy);
    QString reason; // why the settings file itself could not be written
    QString copy;   // the copy's path
};

// Saves the image to the source's file in its form. A failed save also
// writes the fallback copy (saveFallbackCopy) and, when that worked, throws
// SavedElsewhere; otherwise the save's own failure.
void saveSettingsOrCopy(const SettingsSource& source, const TConfigImage& image);

// The close of a session: closes the port if it is open, then saves the
// image as saveSettingsOrCopy does. Throws on a failed save, and on a
// failed close when onPortFailure stops the save.
void closePortAndSave(SerialPortControl& port, const SettingsSource& source,
                      const TConfigImage& image, PortCloseFailure onPortFailure);

// What the end of a window's run saves: the port to close first, where the
// settings go, and the image. The window gives it to whatever ends the run.
struct Session {
    SerialPortControl& port;
    const SettingsSource& source;
    const TConfigImage& image;
};

// Where the settings go when their own file cannot be written: the user's
// own data folder for the program (~/.local/share/Veskal on Linux,
// %LOCALAPPDATA%\Veskal on Windows) under the file's own name. Empty when
// the system names no such folder.
QString fallbackCopyPath(const QString& path);

// Writes the image in the given form to fallbackCopyPath(path), atomically,
// replacing an earlier copy. Returns the copy's path, or nothing when it
// could not be written either (or would be the file itself).
std::optional<QString> saveFallbackCopy(const QString& path, const TConfigImage& image,
                                        SettingsForm form, const ProfileLabel& label = {});
