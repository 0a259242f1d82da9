// SPDX-License-Identifier: GPL-3.0-or-later
#include "command.h"

#include "port_list.h"

namespace cli {
namespace {
// list-ports: the serial ports of this machine, as Veskal --list-ports
// lists them.
class ListPortsCommand : public Command {
public:
    ListPortsCommand() {
        name = QStringLiteral("list-ports");
        summary = QStringLiteral("The serial ports of this machine, one per line.");
        description = QStringLiteral(
            "Lists the serial ports of this machine, one per line, as Veskal --list-ports "
            "does.");
        mostArguments = 0;
    }

    int run(Call& call) const override {
        call.console.print(portListText(availableSerialPorts()));
        return Success;
    }
};
} // namespace

std::unique_ptr<Command> makeListPortsCommand() {
    return std::make_unique<ListPortsCommand>();
}

} // namespace cli
