// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "port_list.h"
#include "serial_link.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the command line decides, read before any application object exists
// so that --help, --version and --list-ports need no display.
struct WindowCommandLine {
    // Set when the program ends without a window: its exit status, and the
    // text for standard output and standard error.
    std::optional<int> exitStatus;
    QString output;
    QString error;
    // The devices given for COM1 and COM2; empty where none was given.
    QString com1Device;
    QString com2Device;
    // The settings file given with --settings or as the one plain argument
    // (a profile dropped onto the program), as an absolute path (a relative
    // one is taken from the working folder); empty when none was.
    QString settingsFile;
    // --fleet, or a folder as the one plain argument: the fleet window in
    // place of the settings window, on the folder given (absolute), or on the
    // last one it had when none was given (empty).
    bool fleet = false;
    QString fleetFolder;

    // COM1 and COM2 mapped to the devices given, the platform's default
    // devices otherwise.
    SerialPortControl::DeviceForPort deviceForPort() const;
    // Writes the texts out and returns the exit status.
    int finish() const;
};

// Reads the arguments (the program's path first). Bad command lines end
// with status 2 and one line on standard error. listPorts is asked only for
// --list-ports.
WindowCommandLine readWindowCommandLine(const QStringList& arguments,
                                        const PortLister& listPorts = availableSerialPorts);
WindowCommandLine readWindowCommandLine(int argc, char** argv);

// Shows what a run without a window has to say: output on standard output,
// error on standard error, or both in a box captioned "Veskal" where the
// program has nowhere to print (on Windows, started from a shortcut or
// Explorer, with no console).
void showEndingText(const QString& output, const QString& error);
