// SPDX-License-Identifier: GPL-3.0-or-later
#include "lock_platform.h"

#include "file_platform.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The lock is an open file description lock (F_OFD_SETLK) over the whole
// file: unlike a classic record lock it belongs to the open file, so two
// locks taken in one process meet as two programs' do, and it can be
// queried (F_OFD_GETLK) without being taken. The folder is one only this
// user may enter, and nothing in it is opened that is not a plain file of
// this user's: another user cannot plant a file, a link or a pipe there to
// fool or hang the start. A window's lock starts at byte 0 and a command's
// at byte 1, both to the end of any file, so that they meet each other and
// the one that finds the other held can tell who holds it.

struct LockFile::Held {
    int folder = -1;
    int file = -1;
    QByteArray name;
};

namespace {
// Closes a descriptor on the way out unless it is kept.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
    int release() { return std::exchange(fd, -1); }
};

QString quoted(const QString& path) {
    return QLatin1Char('"') + QDir::toNativeSeparators(path) + QLatin1Char('"');
}

// Empty when info describes a folder of this user's alone, else why not.
QString privateFolderProblem(const struct stat& info) {
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("it is not a folder");
    if (info.st_uid != ::geteuid())
        return QStringLiteral("it belongs to another user");
    if ((info.st_mode & 0077) != 0)
        return QStringLiteral("other users may use it");
    return {};
}

// Opens folder, which must be a folder of this user's alone and not a link.
int openPrivateFolder(const QString& folder, QString* problem) {
    const QByteArray name = QFile::encodeName(folder);
    Descriptor dir{::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    if (dir.fd < 0) {
        *problem = errno == ELOOP || errno == ENOTDIR
                       ? QStringLiteral("the folder %1 is not a folder").arg(quoted(folder))
                       : QStringLiteral("the folder %1 cannot be opened: %2")
                             .arg(quoted(folder), qt_error_string(errno));
        return -1;
    }
    struct stat info {};
    if (::fstat(dir.fd, &info) != 0) {
        *problem = QStringLiteral("the folder %1 cannot be read: %2")
                       .arg(quoted(folder), qt_error_string(errno));
        return -1;
    }
    if (const QString why = privateFolderProblem(info); !why.isEmpty()) {
        *problem = QStringLiteral("the folder %1 is not private: %2").arg(quoted(folder), why);
        return -1;
    }
    return dir.release();
}

// Empty when info describes a plain file of this user's, else why not.
QString lockFileProblem(const struct stat& info) {
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("it is not a plain file");
    if (info.st_uid != ::geteuid())
        return QStringLiteral("it belongs to another user");
    return {};
}

struct flock wholeFile(short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return lock;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
} // namespace

LockFile::LockFile(const QString& folder, const QString& name, Holder holder) {
    const QString path = QDir(folder).filePath(name);
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST) {
        problem_ = QStringLiteral("the folder %1 cannot be made: %2")
                       .arg(quoted(folder), qt_error_string(errno));
        return;
    }
    Descriptor dir{openPrivateFolder(folder, &problem_)};
    if (dir.fd < 0)
        return;
    const QByteArray fileName = QFile::encodeName(name);
    // A program that releases its lock removes the file: one that opened it
    // just before then holds a file that is no longer the lock, and tries
    // again on the new one.
    for (int attempt = 0; attempt < 8; ++attempt) {
        Descriptor file{::openat(dir.fd, fileName.constData(),
                                 O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600)};
        int error = file.fd < 0 ? errno : 0;
        if (error == EACCES) {
            // A file of this user's that was made unreadable is made usable
            // again: a program that still holds it keeps it, as the lock
            // below then finds.
            struct stat info {};
            if (::fstatat(dir.fd, fileName.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                lockFileProblem(info).isEmpty() &&
                ::fchmodat(dir.fd, fileName.constData(), 0600, 0) == 0) {
                file.fd = ::openat(dir.fd, fileName.constData(),
                                   O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
                error = file.fd < 0 ? errno : 0;
            }
        }
        if (file.fd < 0) {
            problem_ = error == ELOOP
                           ? QStringLiteral("the lock file %1 is a link").arg(quoted(path))
                           : QStringLiteral("the lock file %1 cannot be opened: %2")
                                 .arg(quoted(path), qt_error_string(error));
            return;
        }
        struct stat opened {};
        if (::fstat(file.fd, &opened) != 0) {
            problem_ = QStringLiteral("the lock file %1 cannot be read: %2")
                           .arg(quoted(path), qt_error_string(errno));
            return;
        }
        if (const QString why = lockFileProblem(opened); !why.isEmpty()) {
            problem_ = QStringLiteral("the lock file %1 cannot be used: %2").arg(quoted(path), why);
            return;
        }
        struct flock lock = wholeFile(F_WRLCK);
        lock.l_start = holder == Holder::Command ? 1 : 0;
        if (::fcntl(file.fd, F_OFD_SETLK, &lock) != 0) {
            if (errno == EAGAIN || errno == EACCES) {
                outcome_ = Outcome::HeldElsewhere;
                // A lock let go meanwhile counts as a command's: it is tried again.
                struct flock other = wholeFile(F_WRLCK);
                holder_ = ::fcntl(file.fd, F_OFD_GETLK, &other) == 0 && other.l_type != F_UNLCK &&
                                  other.l_start == 0
                              ? Holder::Window
                              : Holder::Command;
            } else {
                problem_ = QStringLiteral("the lock file %1 cannot be locked: %2")
                               .arg(quoted(path), qt_error_string(errno));
            }
            return;
        }
        struct stat named {};
        if (::fstatat(dir.fd, fileName.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !sameFile(opened, named))
            continue;
        // Names this process for whoever looks at the file. The lock does
        // not depend on it: a write that fails (a full disk, a file-size
        // limit) leaves the file empty and the lock held.
        const FileSizeLimitAsError limitAsError;
        const QByteArray pid = QByteArray::number(static_cast<qint64>(::getpid())) + '\n';
        // A file made just now is empty already: cutting it would only make
        // the file system flush it at its close.
        if ((opened.st_size == 0 || ::ftruncate(file.fd, 0) == 0) &&
            ::pwrite(file.fd, pid.constData(), static_cast<size_t>(pid.size()), 0) != pid.size()) {
            [[maybe_unused]] const int emptied = ::ftruncate(file.fd, 0);
        }
        held_ = std::make_unique<Held>(Held{dir.release(), file.release(), fileName});
        outcome_ = Outcome::Taken;
        return;
    }
    problem_ = QStringLiteral("the lock file %1 keeps being replaced").arg(quoted(path));
}

LockFile::~LockFile() {
    if (!held_)
        return;
    // Removed while still locked, and only when it is still this lock's
    // file, so that the next program never meets a file that was released.
    struct stat opened {
    }, named{};
    if (::fstat(held_->file, &opened) == 0 &&
        ::fstatat(held_->folder, held_->name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        sameFile(opened, named))
        ::unlinkat(held_->folder, held_->name.constData(), 0);
    ::close(held_->file);
    ::close(held_->folder);
}

bool LockFile::isHeld(const QString& folder, const QString& name) {
    QString ignored;
    const Descriptor dir{openPrivateFolder(folder, &ignored)};
    if (dir.fd < 0)
        return false;
    const Descriptor file{::openat(dir.fd, QFile::encodeName(name).constData(),
                                   O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    struct stat info {};
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || !lockFileProblem(info).isEmpty())
        return false;
    struct flock lock = wholeFile(F_WRLCK);
    return ::fcntl(file.fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

QString defaultLockFolder() {
    // The session's runtime folder, when it is the user's alone and not a
    // link; else a folder of the user's own in the temporary folder, which
    // other users share.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat info {};
    if (runtime.startsWith('/') && ::lstat(runtime.constData(), &info) == 0 &&
        privateFolderProblem(info).isEmpty())
        return QFile::decodeName(runtime);
    return QDir::tempPath() + QStringLiteral("/Veskal-%1").arg(::geteuid());
}

QString comparableFileName(const QString& name) {
    return name;
}
