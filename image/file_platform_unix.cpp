// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_platform.h"

#include "file_error.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <memory>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
[[noreturn]] void fail(FileError::Step step, const QString& path, const QString& reason) {
    throw FileError(step, path, reason);
}
[[noreturn]] void fail(FileError::Step step, const QString& path, int error) {
    fail(step, path, FileError::systemReason(error));
}
constexpr auto Create = FileError::Step::Create;
constexpr auto Write = FileError::Step::Write;

// Closes the file on the way out of a failure.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

// Puts back what a write that stopped part-way changed: the old first bytes,
// when they could be read, and the old length.
void restore(int fd, const QByteArray& oldStart, off_t oldSize, qint64 newSize) {
    if (!oldStart.isEmpty()) {
        [[maybe_unused]] const auto rewritten =
            ::pwrite(fd, oldStart.constData(), static_cast<size_t>(oldStart.size()), 0);
    }
    if (newSize > oldSize) {
        [[maybe_unused]] const auto cut = ::ftruncate(fd, oldSize);
    }
}
} // namespace

FileSizeLimitAsError::FileSizeLimitAsError() {
    auto previous = std::make_unique<struct sigaction>();
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    if (sigaction(SIGXFSZ, &ignore, previous.get()) == 0)
        saved_ = previous.release();
}

FileSizeLimitAsError::~FileSizeLimitAsError() {
    if (auto* previous = static_cast<struct sigaction*>(saved_)) {
        sigaction(SIGXFSZ, previous, nullptr);
        delete previous;
    }
}

bool writeFileInPlace(const QString& path, const QByteArray& newBytes, bool padWithBlanks) {
    const QByteArray name = QFile::encodeName(path);
    // Read access, where there is some, lets a write that stops part-way put
    // the old bytes back. O_NONBLOCK: a pipe of that name must not hang the save.
    Descriptor file{::open(name.constData(), O_RDWR | O_CLOEXEC | O_NONBLOCK)};
    const bool readable = file.fd >= 0;
    if (!readable && errno == EACCES)
        file.fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (file.fd < 0)
        fail(Create, path, errno);
    struct stat old = {};
    if (::fstat(file.fd, &old) != 0)
        fail(Write, path, errno);
    if (!S_ISREG(old.st_mode))
        fail(Create, path, QStringLiteral("It is not a regular file"));

    // Blanks up to the old length go out in the same write as the text.
    QByteArray bytes = newBytes;
    if (padWithBlanks && old.st_size > bytes.size())
        bytes.append(QByteArray(static_cast<qsizetype>(old.st_size - bytes.size()), ' '));
    const auto size = static_cast<qint64>(bytes.size());
    const auto newSize = static_cast<off_t>(newBytes.size());
    // The limit would cut the one write short and leave old and new bytes
    // mixed: refuse before anything is written.
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur < static_cast<rlim_t>(size))
        fail(Write, path, EFBIG);

    QByteArray oldStart;
    if (readable) {
        oldStart.resize(static_cast<qsizetype>(std::min<qint64>(old.st_size, size)));
        if (::pread(file.fd, oldStart.data(), static_cast<size_t>(oldStart.size()), 0) !=
            static_cast<ssize_t>(oldStart.size()))
            oldStart.clear();
    }

    // One write over the old bytes: it needs no new block where the file
    // already has one, and a kill cannot split a write within one page.
    for (qint64 done = 0; done < size;) {
        const ssize_t n = ::pwrite(file.fd, bytes.constData() + done,
                                   static_cast<size_t>(size - done), static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            if (done > 0)
                restore(file.fd, oldStart, old.st_size, size);
            fail(Write, path, error);
        }
        done += n;
    }
    if (old.st_size > newSize && ::ftruncate(file.fd, newSize) != 0)
        fail(Write, path, errno);
    if (::fdatasync(file.fd) != 0)
        fail(Write, path, errno);
    const int fd = std::exchange(file.fd, -1);
    if (::close(fd) != 0)
        fail(Write, path, errno);
    return true;
}

bool writeNewFile(const QString& path, const QByteArray& bytes, const QString& model,
                  const QString& shown, NewFileSync sync) {
    const QByteArray name = QFile::encodeName(path);
    // 0666 as any new file: the user's umask takes off what it takes off.
    Descriptor file{::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666)};
    if (file.fd < 0) {
        if (errno == EEXIST)
            return false;
        fail(Create, shown, errno);
    }
    const auto removeAndFail = [&](int error) {
        ::close(std::exchange(file.fd, -1));
        ::unlink(name.constData());
        fail(Write, shown, error);
    };
    if (!model.isEmpty())
        keepOwnerAndMode(file.fd, model);
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n =
            ::write(file.fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            removeAndFail(n < 0 ? errno : ENOSPC);
        done += n;
    }
    if (sync == NewFileSync::Now && ::fdatasync(file.fd) != 0)
        removeAndFail(errno);
    if (::close(std::exchange(file.fd, -1)) != 0) {
        const int error = errno;
        ::unlink(name.constData());
        fail(Write, shown, error);
    }
    return true;
}

void syncWrittenFiles(const QString& folder, const QString& shown) {
    const Descriptor dir{
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd < 0)
        fail(Write, shown, errno);
    if (::syncfs(dir.fd) != 0)
        fail(Write, shown, errno);
}

void renameOver(const QString& from, const QString& to, const QString& shown) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        fail(Create, shown, errno);
}

void syncFolder(const QString& folder, const QString& shown) {
    const Descriptor dir{
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd < 0) {
        // A folder this user may write but not read cannot be opened to be
        // synced; the rename stands, as it would on a system without the call.
        if (errno == EACCES)
            return;
        fail(Write, shown, errno);
    }
    // EINVAL: a file system that has nothing to sync for a folder.
    if (::fsync(dir.fd) != 0 && errno != EINVAL && errno != EROFS)
        fail(Write, shown, errno);
}

GrowingFile::GrowingFile(const QString& path) : path_(path) {
    const QByteArray name = QFile::encodeName(path);
    // Made here, or found made: the two openings tell which.
    bool readable = true;
    for (int attempt = 0; attempt < 8 && handle_ < 0; ++attempt) {
        handle_ = ::open(name.constData(), O_RDWR | O_APPEND | O_CLOEXEC | O_NONBLOCK);
        if (handle_ < 0 && errno == EACCES) {
            handle_ = ::open(name.constData(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK);
            readable = false;
        }
        if (handle_ >= 0 || errno != ENOENT)
            break;
        handle_ = ::open(name.constData(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        created_ = handle_ >= 0;
        if (handle_ < 0 && errno != EEXIST)
            break;
    }
    if (handle_ < 0)
        fail(FileError::Step::Open, path, errno);
    struct stat info = {};
    // A file this user may only write is added to as it stands.
    plain_ = readable && ::fstat(static_cast<int>(handle_), &info) == 0 && S_ISREG(info.st_mode);
    // Blocking from here on: a pipe's reader sets the pace.
    const int flags = ::fcntl(static_cast<int>(handle_), F_GETFL);
    if (flags >= 0)
        ::fcntl(static_cast<int>(handle_), F_SETFL, flags & ~O_NONBLOCK);
    nameSynced_ = !created_;
}

GrowingFile::~GrowingFile() {
    if (handle_ >= 0)
        ::close(static_cast<int>(handle_));
}

qint64 GrowingFile::size() const {
    struct stat info = {};
    return ::fstat(static_cast<int>(handle_), &info) == 0 && S_ISREG(info.st_mode) ? info.st_size
                                                                                   : 0;
}

QByteArray GrowingFile::readRange(qint64 from, qint64 count) {
    const int fd = static_cast<int>(handle_);
    QByteArray bytes(static_cast<qsizetype>(count), Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + got, static_cast<size_t>(bytes.size() - got),
                                  static_cast<off_t>(from + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail(FileError::Step::Read, path_, errno);
        if (n == 0)
            break;
        got += n;
    }
    bytes.truncate(got);
    return bytes;
}

void GrowingFile::cut(qint64 size) {
    if (::ftruncate(static_cast<int>(handle_), static_cast<off_t>(size)) != 0)
        fail(Write, path_, errno);
}

void GrowingFile::append(const QByteArray& bytes) {
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(static_cast<int>(handle_), bytes.constData() + done,
                                  static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail(Write, path_, n < 0 ? errno : ENOSPC);
        done += n;
    }
}

void GrowingFile::sync() {
    // A pipe or a terminal has nothing to sync.
    if (::fdatasync(static_cast<int>(handle_)) != 0 && errno != EINVAL && errno != EROFS)
        fail(Write, path_, errno);
    if (!nameSynced_) {
        syncFolder(QFileInfo(path_).absolutePath(), path_);
        nameSynced_ = true;
    }
}

bool ownedByUser(const QFileInfo& file) {
    return file.ownerId() == ::geteuid();
}

FileKind kindOfFile(const QString& path) {
    struct stat status = {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return errno == ENOENT || errno == ENOTDIR ? FileKind::Missing : FileKind::Other;
    if (S_ISREG(status.st_mode))
        return FileKind::Regular;
    if (S_ISDIR(status.st_mode))
        return FileKind::Folder;
    if (S_ISFIFO(status.st_mode))
        return FileKind::Pipe;
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))
        return FileKind::Device;
    return FileKind::Other;
}

bool isStandardInput(const QString& path) {
    struct stat named = {};
    struct stat input = {};
    return ::stat(QFile::encodeName(path).constData(), &named) == 0 &&
           ::fstat(STDIN_FILENO, &input) == 0 && named.st_dev == input.st_dev &&
           named.st_ino == input.st_ino;
}

int writeAccessError(const QString& path) {
    // access() answers for the real user, the one the program runs for; it
    // tells a read-only mount (EROFS) from a refused permission (EACCES).
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0 ? 0 : errno;
}

void keepOwnerAndMode(int fd, const QString& oldPath) {
    struct stat old = {};
    if (::stat(QFile::encodeName(oldPath).constData(), &old) != 0)
        return;
    // Only root may give a file away; anyone may give it one of their own
    // groups. What the system refuses stays as created.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        [[maybe_unused]] const int group = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    }
    // After the owner: a change of owner may clear the set-id bits.
    [[maybe_unused]] const int mode = ::fchmod(fd, old.st_mode & 07777);
}
