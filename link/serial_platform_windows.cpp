// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial_platform.h"

#include <QSerialPortInfo>

namespace serial_platform {

// Windows itself would open the port for writing alone, but Wine's serial
// driver refuses the line-setting calls on a handle without read access.
// Nothing is ever read from it.
QIODevice::OpenMode portOpenMode() {
    return QIODevice::ReadWrite;
}

QString defaultDeviceForPort(int port) {
    return QStringLiteral("COM%1").arg(port);
}

QString deviceName(const QSerialPortInfo& info) {
    return info.portName(); // COM7; the system location is \\.\COM7
}

bool sameDevice(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0; // com7 and COM7 are one port
}

// Access to a port is not granted through a group on Windows: a port the
// system refuses ("Access is denied") is one that another program holds.
Refusal whyRefused(const QString&) {
    return {true, QStringLiteral("Another program may be holding it open")};
}

// The system lists only the ports it can open now.
bool deviceExists(const QString&) {
    return true;
}

// The driver is asked nothing at close (see drainDriver), so a vanished
// device fails nothing there.
bool deviceGone(const QSerialPort&) {
    return false;
}

// Here the wait ends once Qt's own buffer is empty: the program asks
// Windows' driver nothing about its queue.
QString drainDriver(const QSerialPort&, const QDeadlineTimer&, const QString&) {
    return {};
}

} // namespace serial_platform
