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

// Why the system refused to open a device, as far as can be told: held by
// another program (busy), or closed to the user, with the sentence that
// says what to do (which group grants access). Both empty when unknown.
struct Refusal {
    bool busy = false;
    QString advice;
};
Refusal whyRefused(const QString& device);

// Whether a device the system lists is there to be opened: a node that the
// system's list still names after the device went away is not.
bool deviceExists(const QString& device);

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
