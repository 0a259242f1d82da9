// SPDX-License-Identifier: GPL-3.0-or-later
#include "port_list.h"

#include "sentences.h"
#include "serial_platform.h"

#include <QSerialPortInfo>
#include <QStringList>

#include <algorithm>

namespace {
QString hex4(quint16 value) {
    // Pads to four digits with zeros and writes letters in lower case: 0x403 becomes "0403",
    // 0xEA60 becomes "ea60".
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0'));
}
} // namespace

SerialPortList availableSerialPorts() {
    SerialPortList ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        SerialPortDescription port;
        port.device = serial_platform::deviceName(info);
        // Trimming turns a text of blanks alone into an empty one, which the isEmpty() tests
        // further down take as unknown.
        port.description = info.description().trimmed();
        port.manufacturer = info.manufacturer().trimmed();
        // The id is set only when both halves are known. An empty usbId therefore marks a port as
        // no USB cable in otherPortsHint and chooseUsbCable, so a half-filled id must not be
        // stored here.
        if (info.hasVendorIdentifier() && info.hasProductIdentifier())
            port.usbId =
                hex4(info.vendorIdentifier()) + QLatin1Char(':') + hex4(info.productIdentifier());
        port.serialNumber = info.serialNumber().trimmed();
        ports.push_back(port);
    }
    return presentPorts(std::move(ports));
}

SerialPortList presentPorts(SerialPortList ports) {
    // The list is the function's own copy, and erasing keeps the order of the ports that remain.
    std::erase_if(ports, [](const SerialPortDescription& port) {
        return !serial_platform::deviceExists(port.device);
    });
    return ports;
}

QString portListText(const SerialPortList& ports) {
    if (ports.empty())
        return QStringLiteral("No serial ports found on this machine.\n");
    QString text;
    for (const SerialPortDescription& port : ports) {
        const QString details = portDetails(port);
        text += port.device;
        if (!details.isEmpty())
            text += QStringLiteral(": ") + details;
        text += QLatin1Char('\n');
    }
    return text;
}

// Gathers the known parts first and joins them last, so a missing field leaves no stray comma: a
// port with only a manufacturer and an id gives "FTDI, USB 0403:6001".
QString portDetails(const SerialPortDescription& port) {
    QStringList known;
    if (!port.description.isEmpty())
        known << port.description;
    if (!port.manufacturer.isEmpty())
        known << port.manufacturer;
    if (!port.usbId.isEmpty())
        known << QStringLiteral("USB %1").arg(port.usbId);
    if (!port.serialNumber.isEmpty())
        known << QStringLiteral("serial number %1").arg(port.serialNumber);
    return known.join(QStringLiteral(", "));
}

QString deviceSummary(const QString& device, const SerialPortList& ports) {
    // An entry that matches but has no description is passed over and the search goes on. The
    // answer keeps the caller's spelling of the device, even where the list has another name for
    // it.
    for (const SerialPortDescription& port : ports)
        if (serial_platform::sameDevice(port.device, device) && !port.description.isEmpty())
            return QStringLiteral("%1: %2").arg(device, port.description);
    return device;
}

QString otherPortsHint(const QString& failedDevice, const SerialPortList& ports,
                       const std::function<QString(const QString& device)>& sendThere,
                       bool onlyCables) {
    // Compares through sameDevice rather than by text, since the list may name the failed device
    // differently.
    const auto other = [&](const SerialPortDescription& p) {
        return !serial_platform::sameDevice(p.device, failedDevice);
    };
    // A cable is what the user most likely plugged in to reach the radio.
    auto suggested = std::find_if(ports.begin(), ports.end(),
                                  [&](const auto& p) { return other(p) && !p.usbId.isEmpty(); });
    // Noted before the second search overwrites the iterator. If /dev/ttyS0 failed and the list
    // holds ttyS0, ttyS1 and ttyUSB0 with a USB id, the first search already yields ttyUSB0,
    // although ttyS1 comes earlier.
    const bool cable = suggested != ports.end();
    if (!cable)
        suggested = std::find_if(ports.begin(), ports.end(), other);
    // Reached when the list is empty or when each entry is the failed device. front() is used only
    // in the second case.
    if (suggested == ports.end())
        return ports.empty() ? QStringLiteral("No serial port or cable is visible on this machine: "
                                              "check that the radio's cable is plugged in")
                             : QStringLiteral("%1 is the only serial port visible on this "
                                              "machine: check that the radio's cable is plugged in")
                                   .arg(ports.front().device);
    // The failed device is named here too if the list has it; only the suggestion leaves it out.
    QStringList names;
    for (const SerialPortDescription& p : ports)
        names << (p.description.isEmpty() ? p.device
                                          : QStringLiteral("%1 (%2)").arg(p.device, p.description));
    const QString list =
        QStringLiteral("Serial ports on this machine: %1").arg(names.join(QStringLiteral(", ")));
    if (onlyCables && !cable)
        return joinSentences({list, QStringLiteral("None of them is a USB serial cable: "
                                                   "check that the radio's cable is plugged in")});
    // Here suggested points at a real entry. Without sendThere an empty part is passed, which
    // joinSentences drops.
    return joinSentences({list, sendThere ? sendThere(suggested->device) : QString()});
}

bool isAutoDevice(const QString& device) {
    // The whole word must match: "AUTO" does, "auto1" does not.
    return device.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0;
}

UsbCableChoice chooseUsbCable(const SerialPortList& ports,
                              const std::function<QString(const QString& device)>& optionFor,
                              bool onlyCables) {
    // Filtered in a copy, because the messages below still need the full list.
    SerialPortList cables = ports;
    std::erase_if(cables, [](const SerialPortDescription& port) { return port.usbId.isEmpty(); });
    UsbCableChoice choice;
    // One cable decides it, however many other ports there are: ttyS0 without an id and ttyUSB0
    // with one give ttyUSB0. From here on device stays empty, which usbCable() in the serial
    // control takes as a failure.
    if (cables.size() == 1) {
        choice.device = cables.front().device;
        return choice;
    }
    if (ports.empty()) {
        choice.reason = QStringLiteral("No USB serial cable is plugged in");
        choice.ports = QStringLiteral("No serial port is visible on this machine: check that the "
                                      "radio's cable is plugged in");
        return choice;
    }
    // Each port with the option that reaches it, and what the system knows
    // of it, so that two cables of one make are told apart by their serial
    // numbers.
    QStringList options;
    // With onlyCables and no cable the loop adds nothing, so the first branch below builds its own
    // list of plain names.
    for (const SerialPortDescription& port : onlyCables ? cables : ports) {
        const QString option = optionFor ? optionFor(port.device) : port.device;
        const QString details = portDetails(port);
        options << (details.isEmpty() ? option : QStringLiteral("%1 (%2)").arg(option, details));
    }
    const QString list = options.join(QStringLiteral("; "));
    // This case must come before the plain cables.empty() test, which would otherwise catch it and
    // end its message with an empty list.
    if (cables.empty() && onlyCables) {
        QStringList names;
        for (const SerialPortDescription& port : ports)
            names << (port.description.isEmpty()
                          ? port.device
                          : QStringLiteral("%1 (%2)").arg(port.device, port.description));
        choice.reason = QStringLiteral("No USB serial cable is plugged in");
        choice.ports = QStringLiteral("Plug in the radio's cable and send again. Serial ports on "
                                      "this machine, none of them a USB cable: ") +
                       names.join(QStringLiteral(", "));
    } else if (cables.empty()) {
        choice.reason = QStringLiteral("No USB serial cable is plugged in");
        choice.ports =
            QStringLiteral("Plug in the radio's cable and send again, or name a port: ") + list;
    } else {
        // Two or more cables are left at this point, as none and one were dealt with above.
        choice.reason = QStringLiteral("%1 USB serial cables are plugged in, and auto sends only "
                                       "when there is one")
                            .arg(cables.size());
        choice.ports = QStringLiteral("Unplug all but the radio's, or name its port: ") + list;
    }
    return choice;
}
