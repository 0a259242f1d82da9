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
