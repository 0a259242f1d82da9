// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli_command.h"
#include "commands.h"

#include "profile_fields.h"

namespace {
QString quoted(const QString& value) {
    return QLatin1Char('"') + value + QLatin1Char('"');
}
} // namespace

// diff FILE1 FILE2: the fields that differ, by key, with both values; the
// exit status as diff's: 0 the same, 1 different, 2 trouble.
int diffCommand(const QStringList& arguments) {
    CommandLine commandLine(
        QStringLiteral("diff"), QStringLiteral("FILE1 FILE2"),
        QStringLiteral("Prints the fields that differ between FILE1 and FILE2, one per line: its "
                       "key, then its value in FILE1 and in FILE2. Exits 0 when the settings "
                       "are the same, 1 when they differ and 2 on trouble."));
    commandLine.addSettingsFile(QStringLiteral("FILE1"));
    commandLine.addSettingsFile(QStringLiteral("FILE2"));
    if (const auto ended = commandLine.read(arguments, 2, 2))
        return *ended;
    return runCommand(
        [&] {
            const TConfigImage first = readSettingsFile(commandLine.positional().at(0)).image;
            const TConfigImage second = readSettingsFile(commandLine.positional().at(1)).image;
            const QList<FieldDifference> found = differences(first, second);
            QString text;
            for (const FieldDifference& difference : found)
                text +=
                    QStringLiteral("%1: %2 -> %3\n")
                        .arg(difference.key, quoted(difference.first), quoted(difference.second));
            printText(text);
            return found.isEmpty() ? 0 : 1;
        },
        2);
}
