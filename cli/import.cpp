// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli_command.h"
#include "commands.h"

#include <stdexcept>

// import PROFILE -o OUT: the 97-byte image of a text profile.
int importCommand(const QStringList& arguments) {
    CommandLine commandLine(QStringLiteral("import"), QStringLiteral("PROFILE -o OUT"),
                            QStringLiteral("Writes the 97-byte settings image for PROFILE into "
                                           "OUT."));
    commandLine.parser.addPositionalArgument(QStringLiteral("PROFILE"),
                                             QStringLiteral("A text profile."));
    const QCommandLineOption output =
        commandLine.addOutput(QStringLiteral("The image file to write, replacing it."));
    if (const auto ended = commandLine.read(arguments, 1, 1))
        return *ended;
    if (const auto ended = commandLine.require(output))
        return *ended;
    return runCommand([&] {
        const QString path = commandLine.positional().at(0);
        const SettingsFile file = readSettingsFile(path);
        if (file.form != SettingsForm::Profile)
            throw std::runtime_error(
                QStringLiteral("\"%1\" is no text profile: it does not begin with \"{\"")
                    .arg(path)
                    .toStdString());
        saveSettingsFile(commandLine.parser.value(output), file.image, SettingsForm::Image);
        return Success;
    });
}
