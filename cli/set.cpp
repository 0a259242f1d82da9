// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli_command.h"
#include "commands.h"

#include "profile_fields.h"

#include <stdexcept>
#include <utility>

// set FILE KEY=VALUE... [-o OUT]: changes fields, each checked by the
// window's rules; writes FILE back in its own form, or OUT. Nothing is
// written unless every value passes.
int setCommand(const QStringList& arguments) {
    CommandLine commandLine(
        QStringLiteral("set"), QStringLiteral("FILE KEY=VALUE... [-o OUT]"),
        QStringLiteral(
            "Changes fields of FILE, for example mmsi=211234560 band=HOLLAND "
            "channel.3=156025 power.3=Low, and writes FILE back in its own form (image or "
            "profile). The keys are those of the text profile; N of channel.N and power.N runs "
            "from 1 to 20. An empty value unsets an identity or a frequency. Each value is "
            "checked as the window checks it; nothing is written unless all pass."));
    commandLine.addSettingsFile(QStringLiteral("FILE"));
    commandLine.parser.addPositionalArgument(QStringLiteral("KEY=VALUE"),
                                             QStringLiteral("A field and its new value."));
    const QCommandLineOption output = commandLine.addOutput(
        QStringLiteral("Writes OUT instead of FILE: a text profile when its name ends in .json, "
                       "an image otherwise."));
    if (const auto ended = commandLine.read(arguments, 2, -1))
        return *ended;
    QList<std::pair<QString, QString>> changes;
    for (const QString& change : commandLine.positional().mid(1)) {
        const qsizetype equals = change.indexOf(QLatin1Char('='));
        if (equals <= 0)
            return badCommandLine(QStringLiteral("set"),
                                  QStringLiteral("Expected KEY=VALUE, got '%1'.").arg(change));
        changes.append({change.left(equals), change.mid(equals + 1)});
    }
    return runCommand([&] {
        const QString path = commandLine.positional().at(0);
        SettingsFile file = readSettingsFile(path);
        for (const auto& [key, value] : changes)
            if (const std::optional<QString> problem = applyFieldValue(file.image, key, value))
                throw std::runtime_error(
                    QStringLiteral("%1: %2=%3: %4").arg(path, key, value, *problem).toStdString());
        if (commandLine.parser.isSet(output)) {
            const QString out = commandLine.parser.value(output);
            saveSettingsFile(out, file.image, formForNewFile(out));
        } else {
            saveSettingsFile(path, file.image, file.form);
        }
        return Success;
    });
}
