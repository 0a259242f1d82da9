// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "port_list.h"

#include <QObject>
#include <QSerialPort>
#include <QString>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

// The frame handed to the port on every Send: image bytes 0-95 followed by
// two bytes that stay zero.
inline constexpr std::size_t TxBufferSize = 98;
// Image bytes that go into the frame; the image's last spare byte stays home.
inline constexpr std::size_t TxImageBytes = 96;

// How a face speaks of its port. The link itself knows devices only: unset,
// a message names the device, and a failed open lists the other ports
// without saying how to reach them.
struct PortWords {
    // The port of the last open in messages, from its number (1 = COM1,
    // 2 = COM2) and its device.
    std::function<QString(int port, const QString& device)> portName;
    // The sentence after a failed open that leads the user to the device
    // suggested instead, for the port that failed.
    std::function<QString(int port, const QString& device)> sendThere;
    // The option that leads the port to the device ("--port COM5"), where
    // "auto" finds no one cable and lists the ports.
    std::function<QString(int port, const QString& device)> option;
    // Only a USB serial cable is offered instead (otherPortsHint,
    // chooseUsbCable): the machine's own ports are named, never suggested.
    bool onlyCables = false;
};

// The device a word of the command line names: a relative path with a
// folder in it (win/cable, ./cable) is taken from the current folder, as any
// path is, so that a message names it by its full path (the serial library
// would look for it under /dev). A name alone (ttyUSB0, COM3), an absolute
// path and auto are kept as they are.
QString deviceOfWord(const QString& word);

// A failed port operation, in its parts, so that a face may word it its own
// way. what() is the text the window shows: "<port>: <reason>. <access>.
// <otherPorts>", the parts that are empty left out, without a last full stop.
class PortError : public std::runtime_error {
public:
    PortError(QString port, QString reason, QString access = {}, bool busy = false,
              QString otherPorts = {});
    QString port;       // as the face names it (PortWords::portName)
    QString reason;     // the system's reason, or the program's own
    QString access;     // what to do about a refused device (a group to join)
    bool busy;          // the device is there, but another program holds it
    QString otherPorts; // the ports there are instead (otherPortsHint)
};

// The serial port control of the window: the few operations the Send
// command and the port choice use. Failures throw PortError, which names
// the port and the system's reason; a failed open also names the ports the
// machine has and, in the face's words, how to reach one of them.
//
// Every open uses 4800 baud, 8 data bits, no parity, 1 stop bit and no flow
// control. Bytes handed over leave without blocking the caller; closing
// waits (bounded) until they have left, so a close never cuts a frame short.
class SerialPortControl : public QObject {
    Q_OBJECT
public:
    // Maps a port number (1 = COM1, 2 = COM2) to the device to open. A
    // device "auto" opens the one USB serial cable present at each open
    // (chooseUsbCable); with none or several the open fails and says why.
    using DeviceForPort = std::function<QString(int)>;

    static constexpr qint32 BaudRate = 4800;
    // Longest wait at close for bytes already handed over; a 98-byte frame
    // needs about 200 ms on the wire at 4800 baud.
    static constexpr int DrainTimeoutMs = 1000;

    explicit SerialPortControl(QObject* parent = nullptr);
    SerialPortControl(DeviceForPort deviceForPort, QObject* parent = nullptr);
    ~SerialPortControl() override;

    // COM1/COM2 on Windows, /dev/ttyS0 and /dev/ttyS1 elsewhere.
    static QString defaultDeviceForPort(int port);
    // Takes effect at the next open; tests lead the ports to pseudo-terminals.
    void setDeviceForPort(DeviceForPort deviceForPort);
    // Where the machine's ports are learnt from; the system by default.
    void setPortLister(PortLister lister);
    // The device the port (1 = COM1, 2 = COM2) opens, with the system's
    // description of it when there is one; for "auto", that it opens the
    // USB cable present at Send.
    QString deviceSummaryForPort(int port) const;
    // The face's words for the port in messages (see PortWords).
    void setPortWords(PortWords words);
    // The port of the last open as the face names it; unset, its device.
    QString describePort() const;

    bool PortOpen() const;
    // true opens the port numbered CommPort (nothing happens if already
    // open); false closes it once the bytes handed over have left.
    void setPortOpen(bool open);
    int CommPort() const { return commPort_; }
    // Takes effect at the next open.
    void setCommPort(int port);
    // Transmit-event threshold; no one listens to the port's events, so it
    // changes nothing that can be seen.
    void setSThreshold(int value);
    // Emptying the transmit queue: the port was just opened whenever this is
    // used, so there is nothing to discard, and bytes once handed over are
    // never thrown away.
    void setOutBufferCount(int value);
    // Hands the bytes to the open port; they leave without blocking the caller.
    void setOutput(const std::vector<std::uint8_t>& bytes);

private:
    void openPort();
    // The device "auto" stands for now; PortError when there is no one cable.
    QString usbCable() const;
    void closePort();
    QString drainOutput();
    [[noreturn]] void fail(const QString& reason) const;
    [[noreturn]] void failToOpen() const;

    DeviceForPort deviceForPort_;
    PortLister portLister_ = availableSerialPorts;
    QSerialPort port_;
    QString device_; // the device of the last open, and its port number
    int devicePort_ = 0;
    int commPort_ = 1;
    PortWords words_;
};
