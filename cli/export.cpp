// SPDX-License-Identifier: GPL-3.0-or-later
#include "command.h"
#include "files.h"

namespace cli {
namespace {
// Turns a settings document of either form into a text profile. run() locks the output, reads the
// input whole and only then writes, with the lock held until it returns.
const OptionSpec OutputOption{{QStringLiteral("o"), QStringLiteral("output")},
                              QStringLiteral("OUT"),
                              QStringLiteral("Writes the profile into OUT, replacing it; - for "
                                             "standard output.")};

// export FILE [-o OUT]: the text profile of FILE, on standard output or
// into OUT.
class ExportCommand : public Command {
public:
    ExportCommand() {
        name = QStringLiteral("export");
        syntax = QStringLiteral("FILE [-o OUT]");
        summary = QStringLiteral("The text profile of FILE.");
        description = QStringLiteral(
            "Prints the text profile of FILE, or writes it into OUT. Every byte of FILE is "
            "kept. A profile keeps its name and notes; an image has none.");
        arguments = {{QStringLiteral("FILE"), QStringLiteral("A settings image or a text profile; "
                                                             "- for standard input.")}};
        options = {OutputOption};
        // Exactly one argument, which lets run() take at(0) without a check.
        leastArguments = mostArguments = 1;
    }

    int run(Call& call) const override {
        const QString path = call.positional().at(0);
        // Without the option the output is "-", which the lock and the write both recognise as
        // standard output.
        const QString out = call.isSet(QStringLiteral("output"))
                                ? call.value(QStringLiteral("output"))
                                : QStringLiteral("-");
        // Throws when a window holds OUT, before any input is read. Passing the console makes a
        // lock that could not be had a message instead of a silent fact.
        const WriteLock lock(out, &call.console);
        noteOpenWindow(path, call.console);
        const Document document = readDocument(path, call.console);
        // The document is complete in memory by now, so OUT may name the same file as FILE.
        writeOutput(out, bytesOf(document, SettingsForm::Profile), SettingsForm::Profile,
                    call.console);
        return Success;
    }
};
} // namespace

std::unique_ptr<Command> makeExportCommand() {
    return std::make_unique<ExportCommand>();
}

} // namespace cli
