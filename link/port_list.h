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

// What the system knows of a port besides its device, for a person: "FT232R
// USB UART, FTDI, USB 0403:6001, serial number A50285BI"; empty when nothing.
QString portDetails(const SerialPortDescription& port);

// "/dev/ttyUSB0: FT232R USB UART" when the list knows the device's
// description, else the device alone.
QString deviceSummary(const QString& device, const SerialPortList& ports);

// What a user whose port failed to open can do instead: the ports there are
// and, from sendThere, the face's own sentence on how to reach the one
// suggested (none when sendThere is empty), or a word to check the cable
// when no other port is visible. Never the failed device itself, under
// whatever name the list gives it. Sentences without the last full stop.
// With onlyCables, only a USB serial cable is suggested: the machine's own
// ports (/dev/ttyS0 is the kernel's console on many) are listed, never
// offered.
QString otherPortsHint(const QString& failedDevice, const SerialPortList& ports,
                       const std::function<QString(const QString& device)>& sendThere,
                       bool onlyCables = false);

// The device word "auto" (in any case) stands for the one USB serial cable
// plugged in when the port is opened, whatever name the system gave it.
bool isAutoDevice(const QString& device);

// What "auto" opens from a list of the machine's ports: the one port with a
// USB id. With none or several there is no choice, and the user is told why
// and given, for every port of the list, the face's option that reaches it
// (optionFor: "--port COM5"; the device alone when it is empty). With
// onlyCables, an option is given for the USB cables alone, and the other
// ports are only named.
struct UsbCableChoice {
    QString device; // the cable's device; empty when there is no choice
    QString reason; // why there is none ("No USB serial cable is plugged in")
    QString ports;  // the ports there are, each with its option
};
UsbCableChoice chooseUsbCable(const SerialPortList& ports,
                              const std::function<QString(const QString& device)>& optionFor,
                              bool onlyCables = false);
