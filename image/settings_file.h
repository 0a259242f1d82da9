// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "config_image.h"
#include "file_error.h"
#include "file_platform.h"
#include "profile.h"
#include "profile_label.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QIODevice;

// The settings file holds the raw image, nothing else, beside the executable.
inline constexpr const char* SettingsFileName = "Veskal.Dat";

// exeDir + "Veskal.Dat"; exeDir ends in the path separator.
QString settingsPath(const QString& exeDir);

// The two forms of a settings file: the raw 97-byte image, or the text
// profile.
enum class SettingsForm { Image, Profile };

// How odd content is read.
// DefaultFile: the file beside the executable. Always an image: its first
// bytes fill the image, at most 97 of them; a short file fills only its own
// bytes and leaves the rest zero. A folder (anything but a plain file) of
// that name counts as no file.
// NamedFile: a file the user named. Exactly 97 bytes is an image; text
// beginning with "{" (after a byte-order mark and blanks) is a profile, in
// UTF-8 or in UTF-16 with its byte-order mark. Anything else is refused
// with its reason, as are a folder, a device and a file larger than
// NamedFileSizeLimit.
enum class ContentRule { DefaultFile, NamedFile };

// The most bytes a named file may hold: no profile comes near it, and a
// larger file is refused before it is parsed.
inline constexpr qint64 NamedFileSizeLimit = 1024 * 1024;

// A settings file as it was read, or as it is to be written: the image, the
// form it is kept in, and a profile's vessel name and notes (none for an
// image).
struct SettingsDocument {
    TConfigImage image{};
    SettingsForm form = SettingsForm::Image;
    ProfileLabel label;
};

// Reads the settings file at path under rule. nullopt when there is no file
// there: nothing of that name (either rule), or anything but a plain file
// (DefaultFile only).
// A pipe or /dev/stdin is read to its end. Throws FileError when the file
// cannot be opened or read, SettingsContentError when its content is
// refused, and ProfileError, naming the file, for a bad profile.
std::optional<SettingsDocument> readSettingsDocument(const QString& path, ContentRule rule);

// The same for bytes already read (standard input); name stands for the file
// in messages.
SettingsDocument settingsDocumentFromBytes(const QByteArray& bytes, ContentRule rule,
                                           const QString& name);

// Reads device to its end, at most NamedFileSizeLimit + 1 bytes, for
// settingsDocumentFromBytes. Throws FileError naming name when it fails.
QByteArray readNamedBytes(QIODevice& device, const QString& name);

// The bytes of another file the user named (a fleet's sheet, its profiles),
// read by readOrdinaryFile with the size of a named settings file as the
// bound; kind is what the messages call such a file ("a sheet"). Throws
// FileError for a missing file, a folder, a device, a named pipe, one larger
// than NamedFileSizeLimit, and one that cannot be opened or read.
QByteArray readNamedFile(const QString& path, const QString& kind = QStringLiteral("a profile"));

// The bytes of document in its form: 97 bytes, or the profile's text.
QByteArray settingsBytes(const SettingsDocument& document);

// Replaces the file at path with document in its form, as saveFileBytes
// does.
void writeSettingsDocument(const QString& path, const SettingsDocument& document);

// The form a file that does not exist yet is created in: a profile when its
// name ends in ".json", an image otherwise.
SettingsForm formForNewFile(const QString& path);

// How a rewrite in place may leave the file while it is cut to a shorter
// length.
enum class InPlaceTail {
    Cut,   // cut right after the one write: for an image
    Blanks // padded with blanks up to the old length in the same write, then
           // cut, so that a profile stays whole text at every moment
};

// Replaces the file at path with exactly these bytes. They go to a
// temporary file in the same folder first and reach the disk, then the
// temporary file takes the file's name in one rename and the folder is
// synced: a failed write keeps the old file whole, and once this returns a
// power cut brings back nothing older. A link is followed to the file it
// names. The new file keeps the old one's owner, group and mode wherever the
// system allows. Where the folder refuses new files but the existing file may
// be written, the file is written over in place instead (on Unix), never
// emptied on the way: a failure leaves its first bytes old or new. A
// file-size limit makes the save fail instead of ending the program. Throws
// FileError: "Cannot create file" or "Cannot write file", with the system's
// reason.
void saveFileBytes(const QString& path, const QByteArray& bytes,
                   InPlaceTail tail = InPlaceTail::Cut);

// Writes bytes, flushed to the disk, to a new temporary file beside the file
// at path, named as only this program names its temporary files (hidden, with
// its own ending), and returns its path. model, when not empty, is the file
// whose owner and mode it takes. Throws FileError naming shown.
QString writeTemporaryBeside(const QString& path, const QByteArray& bytes, const QString& model,
                             const QString& shown, NewFileSync sync = NewFileSync::Now);

// One file of a batch: where it goes, and its bytes.
struct FileToWrite {
    QString path;
    QByteArray bytes;
};

// What puts one file of a batch in place: it calls rename, which gives the
// file its new bytes, while it holds what keeps others off the file (its
// lock); it may throw to stop the batch. It is called from a few threads at
// once.
using PutInPlace = std::function<void(const QString& path, const std::function<void()>& rename)>;

// Writes many files, all or nothing as far as ordinary failures go (a full
// disk, a file that cannot be written): each file's bytes go to a temporary
// file beside it first, a few at a time, so that only a few files are open
// whatever their number; when all are written they reach the disk together
// (one sync of the file system), each temporary file then takes its file's
// name through putInPlace, and the folders are synced once. A failure
// before the renames removes every temporary file and leaves the files as
// they were. Under a power cut the promise is each file's own: every file
// is its old bytes or its new ones, and once this returns, the new. Where
// the folder refuses new files but every file exists and may be written,
// each is written over in place instead, one by one (saveFileBytes), which
// cannot be all or nothing. Throws FileError, or what putInPlace throws.
void writeFilesTogether(const std::vector<FileToWrite>& files, const PutInPlace& putInPlace);

// Removes what a save cut off between the making and the renaming of its
// temporary file leaves beside the file at path: the program's own
// temporary files of that name (writeTemporaryBeside), owned by the user,
// and nothing else: never the file itself, nor a copy a person made under
// another name (".backup", ".orig"...). What cannot be removed stays.
void removeStaleTemporaryFiles(const QString& path);

// Makes folder and any parents it lacks, each new one's name synced in its
// parent, so that a power cut cannot take away the folder of a file saved
// in it. False when it cannot be made.
bool makeFolderOnDisk(const QString& folder);

// The user's own data folder for the program, where the rescue copy of a
// failed save and the copy kept by a rewrite in place go
// (~/.local/share/Veskal on Linux, %LOCALAPPDATA%\\Veskal on Windows); empty
// when the system names none.
QString userDataFolder();

// Finishes what a profile's rewrite in place that was cut off (a power cut,
// a kill) left: when the copy it kept is there and the file holds neither
// its old bytes nor its new ones, the new ones are written back. Returns
// the one line that says so (or that they could not be), nothing when there
// was nothing to do. Called by whoever holds the file's lock, before the
// file is read.
std::optional<QString> finishInterruptedRewrite(const QString& path);

// Older entry points, kept while callers move to the document reader and
// writer above.

// readSettingsDocument(path, DefaultFile) into image: true when a file was
// read (a short one fills only its own bytes of image), false, image
// untouched, when there is none.
bool loadSettings(const QString& path, TConfigImage& image);
// writeSettingsDocument of an image.
void saveSettings(const QString& path, const TConfigImage& image);
// writeSettingsDocument of image in form.
void saveSettingsFile(const QString& path, const TConfigImage& image, SettingsForm form);
