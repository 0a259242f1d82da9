// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_platform.h"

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
[[noreturn]] void fail(const char* what, const QString& path, const QString& reason) {
    throw std::runtime_error(
        QStringLiteral("%1 \"%2\". %3").arg(QLatin1String(what), path, reason).toStdString());
}
[[noreturn]] void fail(const char* what, const QString& path, int error) {
    fail(what, path, qt_error_string(error));
}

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
    struct sigaction ignore {};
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

bool writeFileInPlace(const QString& path, const QByteArray& bytes) {
    const QByteArray name = QFile::encodeName(path);
    // Read access, where there is some, lets a write that stops part-way put
    // the old bytes back. O_NONBLOCK: a pipe of that name must not hang the save.
    Descriptor file{::open(name.constData(), O_RDWR | O_CLOEXEC | O_NONBLOCK)};
    const bool readable = file.fd >= 0;
    if (!readable && errno == EACCES)
        file.fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (file.fd < 0)
        fail("Cannot create file", path, errno);
    struct stat old {};
    if (::fstat(file.fd, &old) != 0)
        fail("Cannot write file", path, errno);
    if (!S_ISREG(old.st_mode))
        fail("Cannot create file", path, QStringLiteral("It is not a regular file"));

    const auto size = static_cast<qint64>(bytes.size());
    // The limit would cut the one write short and leave old and new bytes
    // mixed: refuse before anything is written.
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur < static_cast<rlim_t>(size))
        fail("Cannot write file", path, EFBIG);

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
            fail("Cannot write file", path, error);
        }
        done += n;
    }
    if (old.st_size > size && ::ftruncate(file.fd, static_cast<off_t>(size)) != 0)
        fail("Cannot write file", path, errno);
    if (::fdatasync(file.fd) != 0)
        fail("Cannot write file", path, errno);
    const int fd = std::exchange(file.fd, -1);
    if (::close(fd) != 0)
        fail("Cannot write file", path, errno);
    return true;
}

bool ownedByUser(const QFileInfo& file) {
    return file.ownerId() == ::geteuid();
}
