// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDeadlineTimer>
#include <QIODevice>
#include <QSerialPort>
#include <QString>

class QSerialPortInfo;

// Where the serial layer differs between Linux and Windows. One file per
// system implements these (serial_platform_unix.cpp,
// serial_platform_windows.cpp); the build picks it.
namespace serial_platform {

// How the port is opened: the frame only goes out.
QIODevice::OpenMode portOpenMode();

// The device a port button opens unless told otherwise (1 = COM1, 2 = COM2).
QString defaultDeviceForPort(int port);

// The device name of a port the system lists, as the program opens it.
QString deviceName(const QSerialPortInfo& info);

// Whether two device names are one port: the same name, or on Unix two
// names leading to one device (/dev/serial/by-id/... and /dev/ttyUSB0).
bool sameDevice(const QString& a, const QString& b);

// What the user can do about a device the system refused to open: a
// sentence fragment to append (starting with ". "), or nothing. A port that
// is there but taken (another program holds it) is said to be so.
QString accessHint(const QString& device);

// Whether the open port's device has gone away (the cable was pulled, the
// line hung up): there is no queue left to drain, only a descriptor to close.
bool deviceGone(const QSerialPort& port);

// Waits until the bytes that left Qt's buffer have also left the driver's
// queue and the transmitter of the open port, up to the deadline. Returns
// why that could not be seen to happen (tooSlow when the deadline passed),
// or nothing when they left.
QString drainDriver(const QSerialPort& port, const QDeadlineTimer& deadline,
                    const QString& tooSlow);

} // namespace serial_platform
