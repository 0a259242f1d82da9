// SPDX-License-Identifier: GPL-3.0-or-later
#include "com_ports.h"

SerialPortControl::DeviceForPort comPortDevices(const QString& com1Device,
                                                const QString& com2Device) {
    return [com1Device, com2Device](int port) {
        const QString& given = port == 1 ? com1Device : port == 2 ? com2Device : QString();
        return given.isEmpty() ? SerialPortControl::defaultDeviceForPort(port) : given;
    };
}
