// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>
#include <vector>

// A serial port of the machine, as its system describes it. Fields the
// system does not know stay empty.
struct SerialPortDescription {
    QString device; // what the program opens: /dev/ttyUSB0, COM7
    QString description;
    QString manufacturer;
    QString usbId; // vendor:product in hex, e.g. 0403:6001
    QString serialNumber;
};
using SerialPortList = std::vector<SerialPortDescription>;

// Where a list of the machine's ports comes from; tests supply their own.
using PortLister = std::function<SerialPortList()>;

// The serial ports the machine has now, in the system's order; only those
// whose device is there (presentPorts).
SerialPortList availableSerialPorts();

// The ports of the list whose device exists: the system's list can name a
// node that is gone (a cable pulled while the list was made, a stale entry).
SerialPortList presentPorts(SerialPortList ports);

// One line per port for the command line: the device, then what is known of
// it; one line saying so when there is none. Every line ends in "\n".
QString portListText(const SerialPortList& ports);

// "/dev/ttyUSB0: FT232R USB UART" when the list knows the device's
// description, else the device alone.
QString deviceSummary(const QString& device, const SerialPortList& ports);

// What a user whose port failed to open can do instead: the ports there are
// and, from sendThere, the face's own sentence on how to reach the one
// suggested (none when sendThere is empty), or a word to check the cable
// when no other port is visible. Never the failed device itself, under
// whatever name the list gives it. Sentences without the last full stop.
QString otherPortsHint(const QString& failedDevice, const SerialPortList& ports,
                       const std::function<QString(const QString& device)>& sendThere);
