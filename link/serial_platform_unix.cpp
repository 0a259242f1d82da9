// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial_platform.h"

#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace serial_platform {

// Linux opens the port for writing alone.
QIODevice::OpenMode portOpenMode() {
    return QIODevice::WriteOnly;
}

QString defaultDeviceForPort(int port) {
    return QStringLiteral("/dev/ttyS%1").arg(port - 1);
}

QString deviceName(const QSerialPortInfo& info) {
    return info.systemLocation();
}

bool sameDevice(const QString& a, const QString& b) {
    if (a == b)
        return true;
    // A name that does not lead to a device (yet) is only itself.
    const QString deviceA = QFileInfo(a).canonicalFilePath();
    return !deviceA.isEmpty() && deviceA == QFileInfo(b).canonicalFilePath();
}

// Serial devices are usually reachable through a group ("dialout" on most
// Linux systems); naming it tells the user what to ask for.
Refusal whyRefused(const QString& device) {
    const QByteArray path = QFile::encodeName(device);
    struct stat info = {};
    if (::stat(path.constData(), &info) != 0)
        return {};
    // The device itself is usable: another program holds it, exclusively
    // (Device or resource busy) or through its lock file.
    if (::access(path.constData(), R_OK | W_OK) == 0)
        return {true, QStringLiteral("Another program may be holding it open")};
    const group* owner = ::getgrgid(info.st_gid);
    if (owner == nullptr || owner->gr_gid == 0)
        return {};
    const QString name = QString::fromLocal8Bit(owner->gr_name);
    return {false, QStringLiteral("The group \"%1\" may use %2: add your user to it "
                                  "(sudo usermod -aG %1 $USER) and log in again")
                       .arg(name, device)};
}

bool deviceExists(const QString& device) {
    return QFileInfo::exists(device);
}

bool deviceGone(const QSerialPort& port) {
    const int fd = port.handle();
    pollfd line{fd, POLLOUT, 0};
    if (::poll(&line, 1, 0) == 1 && (line.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
        return true;
    int queued = 0;
    if (::ioctl(fd, TIOCOUTQ, &queued) == 0)
        return false;
    return errno == EIO || errno == ENXIO || errno == ENODEV;
}

QString drainDriver(const QSerialPort& port, const QDeadlineTimer& deadline,
                    const QString& tooSlow) {
    const int fd = port.handle();
    for (int queued = 0;;) {
        // Fails only when the device went away (hung up, unplugged).
        if (::ioctl(fd, TIOCOUTQ, &queued) != 0)
            return QString::fromLocal8Bit(std::strerror(errno));
        if (queued == 0)
            break;
        if (deadline.hasExpired())
            return tooSlow;
        QThread::msleep(2);
    }
#ifdef TIOCSERGETLSR
    // Not every device reports its transmitter (a pseudo-terminal has none).
    unsigned int lineStatus = 0;
    while (::ioctl(fd, TIOCSERGETLSR, &lineStatus) == 0 && (lineStatus & TIOCSER_TEMT) == 0) {
        if (deadline.hasExpired())
            return tooSlow;
        QThread::msleep(1);
    }
#endif
    return {};
}

} // namespace serial_platform
