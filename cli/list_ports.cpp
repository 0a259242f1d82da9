// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli_command.h"
#include "commands.h"

#include "port_list.h"

// list-ports: the serial ports of this machine, as Veskal --list-ports
// lists them.
int listPortsCommand(const QStringList& arguments) {
    CommandLine commandLine(
        QStringLiteral("list-ports"), QString(),
        QStringLiteral("Lists the serial ports of this machine, one per line, as Veskal "
                       "--list-ports does."));
    if (const auto ended = commandLine.read(arguments, 0, 0))
        return *ended;
    printText(portListText(availableSerialPorts()));
    return Success;
}
