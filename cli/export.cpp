// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli_command.h"
#include "commands.h"

#include "settings_file.h"

// export FILE [-o OUT]: the text profile of FILE, on standard output or
// into OUT.
int exportCommand(const QStringList& arguments) {
    CommandLine commandLine(QStringLiteral("export"), QStringLiteral("FILE [-o OUT]"),
                            QStringLiteral("Prints the text profile of FILE, or writes it into "
                                           "OUT. Every byte of FILE is kept."));
    commandLine.addSettingsFile(QStringLiteral("FILE"));
    const QCommandLineOption output =
        commandLine.addOutput(QStringLiteral("Writes the profile into OUT, replacing it."));
    if (const auto ended = commandLine.read(arguments, 1, 1))
        return *ended;
    return runCommand([&] {
        const QByteArray profile =
            writeProfile(readSettingsFile(commandLine.positional().at(0)).image);
        if (commandLine.parser.isSet(output))
            saveFileBytes(commandLine.parser.value(output), profile);
        else
            printBytes(profile);
        return Success;
    });
}
