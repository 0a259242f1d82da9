// SPDX-License-Identifier: GPL-3.0-or-later
// veskal-cli: the radio's settings without a window. Reads the command and
// hands its arguments to the command's own file.

#include "cli_command.h"
#include "commands.h"

#include <QStringList>

namespace {
struct Command {
    const char* name;
    const char* syntax;
    const char* summary;
    int (*run)(const QStringList& arguments);
};

constexpr Command Commands[] = {
    {"show", "FILE", "The settings as the window shows them, one per line.", showCommand},
    {"export", "FILE [-o OUT]", "The text profile of FILE.", exportCommand},
    {"import", "PROFILE -o OUT", "Writes the 97-byte image for PROFILE.", importCommand},
    {"set", "FILE KEY=VALUE... [-o OUT]", "Changes fields; writes FILE back, or OUT.", setCommand},
    {"diff", "FILE1 FILE2", "The fields that differ, with both values.", diffCommand},
    {"send", "FILE --port DEVICE", "Sends the settings to the radio on DEVICE.", sendCommand},
    {"list-ports", "", "The serial ports of this machine, one per line.", listPortsCommand},
};

QString helpText() {
    QString text = QStringLiteral(
        "Usage: veskal-cli COMMAND [ARGUMENTS]\n"
        "Reads, changes, compares and sends the settings of a marine VHF radio without a "
        "window.\n"
        "FILE is a settings image (as Veskal.Dat) or a text profile, told apart by content.\n"
        "\n"
        "Commands:\n");
    for (const Command& command : Commands) {
        const QString call =
            QStringLiteral("%1 %2").arg(QLatin1String(command.name), QLatin1String(command.syntax));
        text += QStringLiteral("  %1  %2\n")
                    .arg(call.trimmed().leftJustified(30), QLatin1String(command.summary));
    }
    text += QStringLiteral(
        "\n"
        "Options:\n"
        "  -h, --help     Shows this help and exits.\n"
        "  -v, --version  Shows the program's version and exits.\n"
        "\n"
        "veskal-cli COMMAND --help shows the command's own help.\n"
        "Exit status: 0 on success, 1 for bad data, a file error or a port error, 2 for a bad "
        "command line; diff exits 1 when the files differ and 2 on trouble.\n");
    return text;
}
} // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (arguments.isEmpty())
        return badCommandLine(QString(), QStringLiteral("Missing command."));
    const QString first = arguments.first();
    if (first == QLatin1String("--help") || first == QLatin1String("-h")) {
        printText(helpText());
        return Success;
    }
    if (first == QLatin1String("--version") || first == QLatin1String("-v")) {
        printText(QStringLiteral("veskal-cli %1\n").arg(QStringLiteral(VESKAL_VERSION)));
        return Success;
    }
    for (const Command& command : Commands)
        if (first == QLatin1String(command.name))
            return command.run(arguments);
    return badCommandLine(QString(), QStringLiteral("Unknown command '%1'.").arg(first));
}
