// SPDX-License-Identifier: GPL-3.0-or-later
#include "com_ports.h"

// Supplies the two things the rest of the program needs to speak of COM ports: the device each
// port opens and the wording for the window's buttons. The mapping copies both device names, so it
// may outlive the arguments.
SerialPortControl::DeviceForPort comPortDevices(const QString& com1Device,
                                                const QString& com2Device) {
    return [com1Device, com2Device](int port) {
        const QString& given = port == 1 ? com1Device : port == 2 ? com2Device : QString();
        // Ports other than 1 and 2 arrive here with an empty name and take the default too.
        return given.isEmpty() ? SerialPortControl::defaultDeviceForPort(port) : given;
    };
}

PortWords comButtonWords() {
    PortWords words;
    words.portName = [](int port, const QString& device) {
        const QString name = QStringLiteral("COM%1").arg(port);
        return device == name ? name : QStringLiteral("%1 (%2)").arg(name, device);
    };
    words.sendThere = [](int port, const QString& device) {
        // Both texts go into one arg call, so a %1 inside a device name is not replaced in turn.
        return QStringLiteral("Start Veskal with --com%1 %2 to send there")
            .arg(QString::number(port), device);
    };
    words.option = [](int port, const QString& device) {
        return QStringLiteral("--com%1 %2").arg(QString::number(port), device);
    };
    return words;
}
