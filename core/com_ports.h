// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "serial_link.h"

#include <QString>

// COM1 and COM2 mapped to the devices given for them; a port given none
// opens the system's default device (COM1/COM2 on Windows, /dev/ttyS0 and
// /dev/ttyS1 elsewhere).
SerialPortControl::DeviceForPort comPortDevices(const QString& com1Device,
                                                const QString& com2Device);

// How the window's COM buttons speak of a port: "COM1 (/dev/ttyUSB0)", or
// "COM1" where the device has that name; a failed open suggests starting
// again with the suggested device on the failed button's option ("Start
// Veskal with --com1 /dev/ttyUSB0 to send there"), and where "auto" finds no
// one USB cable each port comes with its option ("--com1 /dev/ttyUSB0").
PortWords comButtonWords();
