// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where saving a file differs between Unix and Windows: one source file per
// system, chosen in CMake.

#include <QByteArray>
#include <QFileInfo>
#include <QString>

// While one lives, a write beyond the process's file-size limit fails with
// an error ("File too large") instead of ending the program (SIGXFSZ on
// Unix); the signal's earlier handling is put back when it goes. Nothing to
// do on Windows, which has no such limit.
class FileSizeLimitAsError {
public:
    FileSizeLimitAsError();
    ~FileSizeLimitAsError();
    FileSizeLimitAsError(const FileSizeLimitAsError&) = delete;
    FileSizeLimitAsError& operator=(const FileSizeLimitAsError&) = delete;

private:
    void* saved_ = nullptr;
};

// Writes bytes over the existing file at path without ever emptying it: the
// bytes are written over the old ones from offset 0 in one write, the file is
// then cut to their length if it was longer, and flushed to the disk before
// this returns. With padWithBlanks, a shorter text is followed by blanks up
// to the old length in that same write, so that the file holds the old text
// or the new one, never the new one followed by the old tail. A failure anywhere leaves the first
// bytes.size() bytes old or new, never a mix and never an empty file. Throws std::runtime_error
// FileError ("Cannot create file" when it cannot be opened, "Cannot write
// file" after). Returns false, touching nothing, where the system offers no
// such write (Windows: a folder that refuses new files refuses the save).
bool writeFileInPlace(const QString& path, const QByteArray& bytes, bool padWithBlanks);

// Creates the file at path, which must not exist yet, with exactly bytes,
// and makes them reach the disk before it returns (fdatasync on Unix,
// FlushFileBuffers on Windows). Where model names an existing file, the new
// one gets its owner, group and mode as far as the system allows. Returns
// false, creating nothing, when something already stands at path. Throws
// FileError naming shown: "Cannot create file" when it cannot be made,
// "Cannot write file" when a write or the flush fails (the file is then
// removed again).
// With NewFileSync::Later the flush is left to one syncWrittenFiles after
// many files (on Windows each file is flushed all the same).
enum class NewFileSync { Now, Later };
bool writeNewFile(const QString& path, const QByteArray& bytes, const QString& model,
                  const QString& shown, NewFileSync sync = NewFileSync::Now);

// Makes every file written with NewFileSync::Later on the file system that
// holds folder reach the disk, in one call (syncfs on Linux), instead of one
// flush a file. Throws FileError ("Cannot write file", naming shown).
void syncWrittenFiles(const QString& folder, const QString& shown);

// Gives the file at from the name to, replacing what stands there in one
// step. On Windows the move itself reaches the disk before this returns
// (MOVEFILE_WRITE_THROUGH); on Unix it does once the folder is synced
// (syncFolder). Throws FileError ("Cannot create file", naming shown).
void renameOver(const QString& from, const QString& to, const QString& shown);

// Makes the names made, renamed and removed in folder reach the disk before
// this returns (fsync of the folder on Unix; on Windows every rename already
// did). Throws FileError ("Cannot write file", naming shown) when the disk
// reports a failure; a file system that cannot sync a folder passes.
void syncFolder(const QString& folder, const QString& shown);

// A file kept open to be added to at its end, for a record that only grows.
class GrowingFile {
public:
    // Opens the file at path to read and write, making it when missing.
    // Throws FileError ("Cannot open file").
    explicit GrowingFile(const QString& path);
    ~GrowingFile();
    GrowingFile(const GrowingFile&) = delete;
    GrowingFile& operator=(const GrowingFile&) = delete;

    // Whether this opening made the file.
    bool created() const { return created_; }
    // Whether it is a plain file (not a pipe or a terminal), whose bytes
    // can be read back and cut.
    bool isPlainFile() const { return plain_; }
    // How many bytes it holds; 0 for a pipe or a terminal.
    qint64 size() const;
    // At most count bytes from offset from on (a plain file): fewer only at
    // its end. Throws FileError ("Cannot read").
    QByteArray readRange(qint64 from, qint64 count);
    // Cuts it to size bytes. Throws FileError ("Cannot write").
    void cut(qint64 size);
    // Writes bytes at its end. Throws FileError ("Cannot write").
    void append(const QByteArray& bytes);
    // Returns once what was written and cut is on the disk, and, for a file
    // this opening made, its name in its folder too. Throws FileError.
    void sync();

private:
    QString path_;
    qintptr handle_ = -1;
    bool created_ = false;
    bool plain_ = true;
    bool nameSynced_ = false;
};

// What stands at a path, as far as reading a settings file cares.
enum class FileKind { Missing, Regular, Folder, Pipe, Device, Other };
FileKind kindOfFile(const QString& path);

// Whether path names the pipe or file this program reads as its standard
// input (/dev/stdin, /dev/fd/0): already open, so reading it cannot wait for
// a writer that never comes. Always false on Windows.
bool isStandardInput(const QString& path);

// 0 when the user may write the existing file at path, else the system's
// reason as an errno value (EACCES, EROFS...).
int writeAccessError(const QString& path);

// Gives the open file fd the owner, group and permission bits of the file at
// oldPath, as far as the system lets this user (a file rewritten through a
// new temporary file keeps them). Nothing on Windows.
void keepOwnerAndMode(int fd, const QString& oldPath);

// Whether the file belongs to the user running the program (on Windows: any
// file the user may remove).
bool ownedByUser(const QFileInfo& file);
