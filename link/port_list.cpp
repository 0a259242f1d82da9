// SPDX-License-Identifier: GPL-3.0-or-later
#include "port_list.h"

#include "sentences.h"
#include "serial_platform.h"

#include <QSerialPortInfo>
#include <QStringList>

#include <algorithm>

namespace {
// Pads with zeros to four digits, so 0x403 gives "0403" and both halves of a USB id keep a fixed
// width.
QString hex4(quint16 value) {
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0'));
}
} // namespace

SerialPortList availableSerialPorts() {
    SerialPortList ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        SerialPortDescription port;
        port.device = serial_platform::deviceName(info);
        port.description = info.description().trimmed();
        port.manufacturer = info.manufacturer().trimmed();
        // Both numbers must be known, as half an id would identify nothing. An empty usbId also
        // makes otherPortsHint() rank the port behind those that have one.
        if (info.hasVendorIdentifier() && info.hasProductIdentifier())
            port.usbId =
                hex4(info.vendorIdentifier()) + QLatin1Char(':') + hex4(info.productIdentifier());
        port.serialNumber = info.serialNumber().trimmed();
        ports.push_back(port);
    }
    return presentPorts(std::move(ports));
}

SerialPortList presentPorts(SerialPortList ports) {
    // Erases in the function's own copy and keeps the order of the rest. The check is made at the
    // time of the call, so a later open can still fail.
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
        // Only the details that are known go in, so a missing one leaves no stray comma: "COM7:
        // USB Serial, USB 0403:6001", or just "COM7" when there are none.
        QStringList known;
        if (!port.description.isEmpty())
            known << port.description;
        if (!port.manufacturer.isEmpty())
            known << port.manufacturer;
        if (!port.usbId.isEmpty())
            known << QStringLiteral("USB %1").arg(port.usbId);
        if (!port.serialNumber.isEmpty())
            known << QStringLiteral("serial number %1").arg(port.serialNumber);
        text += port.device;
        if (!known.isEmpty())
            text += QStringLiteral(": ") + known.join(QStringLiteral(", "));
        text += QLatin1Char('\n');
    }
    return text;
}

QString deviceSummary(const QString& device, const SerialPortList& ports) {
    // A match without a description does not end the search. The result shows the device as the
    // caller wrote it, not as the list does.
    for (const SerialPortDescription& port : ports)
        if (serial_platform::sameDevice(port.device, device) && !port.description.isEmpty())
            return QStringLiteral("%1: %2").arg(device, port.description);
    return device;
}

QString otherPortsHint(const QString& failedDevice, const SerialPortList& ports,
                       const std::function<QString(const QString& device)>& sendThere) {
    // Compares through sameDevice() rather than by text, as one device can go by more than one
    // name.
    const auto other = [&](const SerialPortDescription& p) {
        return !serial_platform::sameDevice(p.device, failedDevice);
    };
    // A cable is what the user most likely plugged in to reach the radio.
    auto suggested = std::find_if(ports.begin(), ports.end(),
                                  [&](const auto& p) { return other(p) && !p.usbId.isEmpty(); });
    // Without a USB port to suggest, the first other port in the list has to do.
    if (suggested == ports.end())
        suggested = std::find_if(ports.begin(), ports.end(), other);
    // Here the list is empty or holds nothing but the failed device; front() is read only in the
    // second case.
    if (suggested == ports.end())
        return ports.empty() ? QStringLiteral("No serial port or cable is visible on this machine: "
                                              "check that the radio's cable is plugged in")
                             : QStringLiteral("%1 is the only serial port visible on this "
                                              "machine: check that the radio's cable is plugged in")
                                   .arg(ports.front().device);
    QStringList names;
    for (const SerialPortDescription& p : ports)
        names << (p.description.isEmpty() ? p.device
                                          : QStringLiteral("%1 (%2)").arg(p.device, p.description));
    // An empty std::function throws when called, hence the test. The empty string used in its
    // place is dropped by joinSentences().
    return joinSentences(
        {QStringLiteral("Serial ports on this machine: %1").arg(names.join(QStringLiteral(", "))),
         sendThere ? sendThere(suggested->device) : QString()});
}
