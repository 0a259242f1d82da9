// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The radio's end of a serial line: a pseudo-terminal whose slave device is
// what the program opens as its port, while the test reads the frames from
// the master side.

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>
#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

class PtyPeer {
public:
    PtyPeer() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            throw std::runtime_error("no pseudo-terminal");
        devicePath_ = QString::fromLocal8Bit(::ptsname(master_));
        // Held open so the line's settings can be read back from the port's
        // side at any time (the port itself asks for exclusive use).
        slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (slave_ < 0)
            throw std::runtime_error("pseudo-terminal slave does not open");
    }
    ~PtyPeer() {
        if (slave_ >= 0)
            ::close(slave_);
        hangUp();
    }
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    // The device the program opens.
    QString devicePath() const { return devicePath_; }

    // Reads until n bytes arrived or the time is up, keeping the program's
    // event loop turning meanwhile.
    QByteArray read(qsizetype n, int timeoutMs = 3000) {
        QByteArray got;
        const QDeadlineTimer deadline(timeoutMs);
        while (got.size() < n && !deadline.hasExpired()) {
            QCoreApplication::processEvents();
            pollfd watch{master_, POLLIN, 0};
            if (::poll(&watch, 1, 5) > 0 && (watch.revents & POLLIN) != 0) {
                char chunk[512];
                const ssize_t count = ::read(master_, chunk, sizeof chunk);
                if (count > 0)
                    got.append(chunk, count);
            }
        }
        return got;
    }

    // Bytes from the far end in one write: what a person types on a
    // terminal that is this device, all at once as a quick double press or
    // a paste gives it. Returns whether all of them were taken.
    bool write(const QByteArray& bytes) {
        return ::write(master_, bytes.constData(), static_cast<size_t>(bytes.size())) ==
               static_cast<ssize_t>(bytes.size());
    }

    // Everything that arrives within the given time.
    QByteArray readAll(int quietMs = 100) { return read(1 << 20, quietMs); }

    // The line settings as the port's side of the line sees them.
    termios lineSettings() const {
        termios settings{};
        if (::tcgetattr(slave_, &settings) != 0)
            throw std::runtime_error("tcgetattr failed");
        return settings;
    }

    // The far end goes away: the port's side of the line is hung up.
    void hangUp() {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    QString devicePath_;
};
