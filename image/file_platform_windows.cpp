// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_platform.h"

#include "file_error.h"

#include <QDir>

#include <algorithm>
#include <cerrno>

#include <windows.h>

namespace {
// Callers pass GetLastError() as the argument, so the code is fetched before the exception is
// built and later calls cannot overwrite it.
[[noreturn]] void fail(FileError::Step step, const QString& path, DWORD error) {
    throw FileError(step, path, FileError::systemReason(static_cast<int>(error)));
}

// No conversion takes place: wchar_t is 16 bits on Windows, as is a QString unit. The pointer
// leads into the string's own buffer, so it holds only while that string lives unchanged; a
// temporary passed straight into a call, as in renameOver, lasts until that call returns.
const wchar_t* wide(const QString& path) {
    return reinterpret_cast<const wchar_t*>(path.utf16());
}
} // namespace

FileSizeLimitAsError::FileSizeLimitAsError() = default;
FileSizeLimitAsError::~FileSizeLimitAsError() = default;

bool writeFileInPlace(const QString&, const QByteArray&, bool) {
    return false;
}

bool writeNewFile(const QString& path, const QByteArray& bytes, const QString&,
                  const QString& shown, NewFileSync) {
    const QString native = QDir::toNativeSeparators(path);
    // CREATE_NEW makes the check for an existing file and the creation one step, so two writers
    // cannot both succeed. Share mode 0 keeps others from opening the file until it is complete.
    HANDLE file = ::CreateFileW(wide(native), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
            return false;
        fail(FileError::Step::Create, shown, error);
    }
    // Takes the error by value, since closing and deleting may change GetLastError. The handle
    // must be closed first: opened without sharing, it would block the deletion. It ends in a
    // throw, so the code after a call to it never runs.
    const auto removeAndFail = [&](DWORD error) {
        ::CloseHandle(file);
        ::DeleteFileW(wide(native));
        fail(FileError::Step::Write, shown, error);
    };
    for (qsizetype done = 0; done < bytes.size();) {
        DWORD written = 0;
        // WriteFile counts in 32 bits, so a piece is capped at 1 GiB: 2.5 GiB goes out as 1, 1 and
        // 0.5.
        const auto chunk = static_cast<DWORD>(std::min<qsizetype>(bytes.size() - done, 1 << 30));
        // A call that succeeds but writes nothing counts as a failure too, or the loop would never
        // end.
        if (!::WriteFile(file, bytes.constData() + done, chunk, &written, nullptr) || written == 0)
            removeAndFail(written == 0 && ::GetLastError() == 0 ? ERROR_DISK_FULL
                                                                : ::GetLastError());
        done += written;
    }
    if (!::FlushFileBuffers(file))
        removeAndFail(::GetLastError());
    // The deletion is spelled out here because removeAndFail would close the same handle a second
    // time.
    if (!::CloseHandle(file)) {
        const DWORD error = ::GetLastError();
        ::DeleteFileW(wide(native));
        fail(FileError::Step::Write, shown, error);
    }
    return true;
}

void syncWrittenFiles(const QString&, const QString&) {
    // Windows has no call for a whole file system: each new file was
    // flushed as it was written.
}

void renameOver(const QString& from, const QString& to, const QString& shown) {
    // Write-through: the move is on the disk when the call returns, which
    // is what a folder's sync does on Unix.
    if (!::MoveFileExW(wide(QDir::toNativeSeparators(from)), wide(QDir::toNativeSeparators(to)),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        fail(FileError::Step::Create, shown, ::GetLastError());
}

void syncFolder(const QString&, const QString&) {
    // Every rename was written through; Windows syncs no folder handle.
}

GrowingFile::GrowingFile(const QString& path) : path_(path) {
    const QString native = QDir::toNativeSeparators(path);
    HANDLE file = INVALID_HANDLE_VALUE;
    // Another process may make or remove the file between the two openings. If the first finds
    // nothing and CREATE_NEW then reports that it exists, the next round opens it and created_
    // stays false. Eight rounds bound the contest.
    for (int attempt = 0; attempt < 8 && file == INVALID_HANDLE_VALUE; ++attempt) {
        file = ::CreateFileW(wide(native), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        // Only a missing file leads on to creating one; any other error, such as a refused
        // permission, ends the loop and is the one reported.
        if (file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_NOT_FOUND)
            break;
        file = ::CreateFileW(wide(native), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        created_ = file != INVALID_HANDLE_VALUE;
        if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (file == INVALID_HANDLE_VALUE)
        fail(FileError::Step::Open, path, ::GetLastError());
    handle_ = reinterpret_cast<qintptr>(file);
    plain_ = ::GetFileType(file) == FILE_TYPE_DISK;
    nameSynced_ = true;
}

// The constructor throws when it gets no handle, so there is always one to close here.
GrowingFile::~GrowingFile() {
    ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

qint64 GrowingFile::size() const {
    LARGE_INTEGER size{};
    return ::GetFileSizeEx(reinterpret_cast<HANDLE>(handle_), &size) ? size.QuadPart : 0;
}

// This moves the handle's one file position, which append therefore sets anew. Asking for 100
// bytes from offset 80 of a 120-byte file gets 40, then 0, and returns 40.
QByteArray GrowingFile::readRange(qint64 from, qint64 count) {
    HANDLE file = reinterpret_cast<HANDLE>(handle_);
    LARGE_INTEGER start{};
    start.QuadPart = from;
    if (!::SetFilePointerEx(file, start, nullptr, FILE_BEGIN))
        fail(FileError::Step::Read, path_, ::GetLastError());
    QByteArray bytes(static_cast<qsizetype>(count), Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        DWORD n = 0;
        if (!::ReadFile(file, bytes.data() + got, static_cast<DWORD>(bytes.size() - got), &n,
                        nullptr))
            fail(FileError::Step::Read, path_, ::GetLastError());
        if (n == 0)
            break;
        got += static_cast<qsizetype>(n);
    }
    bytes.truncate(got);
    return bytes;
}

void GrowingFile::cut(qint64 size) {
    HANDLE file = reinterpret_cast<HANDLE>(handle_);
    LARGE_INTEGER at{};
    at.QuadPart = size;
    // SetEndOfFile ends the file at the current position, hence the move first.
    if (!::SetFilePointerEx(file, at, nullptr, FILE_BEGIN) || !::SetEndOfFile(file))
        fail(FileError::Step::Write, path_, ::GetLastError());
}

void GrowingFile::append(const QByteArray& bytes) {
    HANDLE file = reinterpret_cast<HANDLE>(handle_);
    LARGE_INTEGER end{};
    // A pipe or terminal has no position to move, so only a disk file is sent to its end.
    if (plain_ && !::SetFilePointerEx(file, end, nullptr, FILE_END))
        fail(FileError::Step::Write, path_, ::GetLastError());
    for (qsizetype done = 0; done < bytes.size();) {
        DWORD written = 0;
        if (!::WriteFile(file, bytes.constData() + done, static_cast<DWORD>(bytes.size() - done),
                         &written, nullptr))
            fail(FileError::Step::Write, path_, ::GetLastError());
        if (written == 0)
            fail(FileError::Step::Write, path_, ERROR_DISK_FULL);
        done += written;
    }
}

void GrowingFile::sync() {
    // Only disk files are flushed; for anything else this returns at once.
    if (plain_ && !::FlushFileBuffers(reinterpret_cast<HANDLE>(handle_)))
        fail(FileError::Step::Write, path_, ::GetLastError());
}

// Pipe and Device are never returned here; what exists but is neither folder nor file comes back
// as Other.
FileKind kindOfFile(const QString& path) {
    const QFileInfo file(path);
    if (!file.exists())
        return FileKind::Missing;
    if (file.isDir())
        return FileKind::Folder;
    return file.isFile() ? FileKind::Regular : FileKind::Other;
}

bool isStandardInput(const QString&) {
    return false;
}

int writeAccessError(const QString& path) {
    // Every refusal is given as EACCES, without telling a read-only volume apart.
    return QFileInfo(path).isWritable() ? 0 : EACCES;
}

void keepOwnerAndMode(int, const QString&) {
    // A replaced file keeps its access list through the save's rename.
}

bool ownedByUser(const QFileInfo& file) {
    // Windows has no owner id that Qt reads cheaply; the removal itself is
    // refused for files the user may not touch.
    return file.isWritable();
}
