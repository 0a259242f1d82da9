// SPDX-License-Identifier: GPL-3.0-or-later
#include "command.h"
#include "files.h"

#include "profile_fields.h"

namespace cli {
namespace {
// Compares two settings documents and turns the result into lines of text and an exit status.
// run() reads FILE1, then FILE2, and keeps only their images, so whatever else a document holds
// plays no part. Failures are thrown, not returned, and runCommand() maps them to a status.
QString quoted(const QString& value) {
    return QLatin1Char('"') + value + QLatin1Char('"');
}

// diff FILE1 FILE2: the fields that differ, by key, with both values; the
// exit status as diff's: 0 the same, 1 different, 2 trouble.
class DiffCommand : public Command {
public:
    DiffCommand() {
        name = QStringLiteral("diff");
        syntax = QStringLiteral("FILE1 FILE2");
        summary = QStringLiteral("The fields that differ, with both values.");
        description = QStringLiteral(
            "Prints the settings that differ between FILE1 and FILE2, one per line: its key, "
            "then its value in FILE1 and in FILE2. Exits 0 when the settings are the same, 1 "
            "when they differ and 2 on trouble.");
        arguments = {{QStringLiteral("FILE1"), QStringLiteral("A settings image or a text profile; "
                                                              "- for standard input.")},
                     {QStringLiteral("FILE2"), QStringLiteral("Another.")}};
        leastArguments = mostArguments = 2;
        // With the default of 1, a file that cannot be read would look like settings that differ.
        failureStatus = 2;
    }

    int run(Call& call) const override {
        const QStringList files = call.positional();
        // Standard input can be read to its end only once; a second read would find nothing left.
        if (isStandardStream(files.at(0)) && isStandardStream(files.at(1)))
            throw UsageError("Standard input can be only one of the two files.");
        for (const QString& file : files)
            noteOpenWindow(file, call.console);
        const TConfigImage first = readDocument(files.at(0), call.console).image;
        const TConfigImage second = readDocument(files.at(1), call.console).image;
        const QList<FieldDifference> found = differences(first, second);
        QString text;
        // A line reads: power.5: "High" -> "Low".
        for (const FieldDifference& difference : found)
            text += QStringLiteral("%1: %2 -> %3\n")
                        .arg(difference.key, quoted(difference.first), quoted(difference.second));
        // Called even when nothing differs: a closed standard output then throws and gives 2
        // instead of 0.
        call.console.print(text);
        return found.isEmpty() ? 0 : 1;
    }
};
} // namespace

std::unique_ptr<Command> makeDiffCommand() {
    return std::make_unique<DiffCommand>();
}

} // namespace cli
