// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The files a user names to veskal-cli: read with the window's rules, "-"
// for standard input or output, and written only while no Veskal window
// has them open.

#include "console.h"

#include "config_image.h"
#include "profile.h"
#include "profile_label.h"
#include "settings_file.h"
#include "settings_lock.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace cli {

// "-" on a command line: standard input as FILE, standard output as OUT.
bool isStandardStream(const QString& path);

// A settings file as read: its image, its form, and for a profile the
// vessel's name and notes.
using Document = SettingsDocument;

// Reads FILE ("-": standard input; a pipe or /dev/stdin as well) by the
// rule for files a user names. Throws std::runtime_error naming the file:
// missing, a folder or a device, unreadable, no settings file
// (FileError), or a bad profile (ProfileError).
Document readDocument(const QString& path, Console& console);
// The same from bytes already read; name is what messages call them.
Document documentOfBytes(const QByteArray& bytes, const QString& name);
// The bytes of a document in a form: a profile keeps the name and notes,
// an image has none.
QByteArray bytesOf(const Document& document, SettingsForm form);

// For a command that only reads FILE: when a Veskal window has it open,
// one line on standard error says that its unsaved edits are not in it.
void noteOpenWindow(const QString& path, Console& console);

// Held while a command writes a file: the lock a Veskal window takes for
// the same file. Throws std::runtime_error ("... is open in a Veskal
// window: close it first") at once when a window holds it; another command
// that holds it is waited for, about two seconds, before "... is being
// changed by another veskal-cli". Standard output needs
// no lock. Where no lock can be had at all (see SettingsLock::problem) the
// file is written without one, which the console, when given, is told.
class WriteLock {
public:
    explicit WriteLock(const QString& path, Console* console = nullptr);
    QString problem() const;

private:
    std::unique_ptr<SettingsLock> lock_;
};

// Writes bytes to OUT ("-": standard output), replacing the file as the
// window saves: what a killed earlier write left beside it is removed
// first. A profile rewritten in place stays whole text at every moment
// (tailFor). The caller holds OUT's WriteLock.
void writeOutput(const QString& path, const QByteArray& bytes, SettingsForm form, Console& console);
// How a file of that form is cut when it is rewritten in place.
InPlaceTail tailFor(SettingsForm form);

} // namespace cli
