// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli_command.h"

#include <cstdio>
#include <exception>
#include <stdexcept>

namespace {
const QString Program = QStringLiteral("veskal-cli");

// Writes by length, so zero bytes inside the data go out too. Flushing each time keeps standard
// output and standard error in the order of the calls.
void write(std::FILE* stream, const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}
} // namespace

// Help is an ordinary option here, so that read() can answer it and return a status instead of the
// parser ending the process.
CommandLine::CommandLine(const QString& name, const QString& syntax, const QString& description)
    : help_({QStringLiteral("h"), QStringLiteral("help")},
            QStringLiteral("Shows this help and exits.")),
      name_(name), syntax_(syntax) {
    parser.setApplicationDescription(description);
    parser.addOption(help_);
}

void CommandLine::addSettingsFile(const QString& name) {
    parser.addPositionalArgument(name, QStringLiteral("A settings image or a text profile."));
}

// The caller keeps the returned option to look up its value or to pass it to require().
QCommandLineOption CommandLine::addOutput(const QString& description) {
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")}, description,
                                    QStringLiteral("OUT"));
    parser.addOption(output);
    return output;
}

// The order matters: a parse error wins over --help, and --help is answered before arguments are
// counted, so it works without them. The parser skips the first element as a program name, which
// is why the command's name comes first.
std::optional<int> CommandLine::read(const QStringList& arguments, int leastArguments,
                                     int mostArguments) {
    if (!parser.parse(arguments))
        return badCommandLine(name_, parser.errorText());
    if (parser.isSet(help_)) {
        QString help = parser.helpText();
        // Without an application object the parser cannot know the program's
        // name, nor the arguments' syntax.
        const qsizetype usageEnd = help.indexOf(QLatin1Char('\n'));
        // Replaces the first line up to its newline, giving for example "Usage: veskal-cli diff"
        // and the syntax.
        help.replace(0, usageEnd, QStringLiteral("Usage: %1 %2 %3").arg(Program, name_, syntax_));
        printText(help);
        return Success;
    }
    const auto count = positional().size();
    if (count < leastArguments)
        return badCommandLine(name_,
                              QStringLiteral("Missing arguments: %1 %2.").arg(name_, syntax_));
    // With mostArguments 1 and two arguments, at(1) names the second, the first one too many.
    if (mostArguments >= 0 && count > mostArguments)
        return badCommandLine(
            name_, QStringLiteral("Unexpected argument '%1'.").arg(positional().at(mostArguments)));
    return std::nullopt;
}

// Call after read(), since nothing is set before parsing. The message uses the last name, so an
// option's long name must be listed last, as "output" is after "o".
std::optional<int> CommandLine::require(const QCommandLineOption& option) const {
    if (parser.isSet(option))
        return std::nullopt;
    return badCommandLine(name_,
                          QStringLiteral("Missing option '--%1'.").arg(option.names().last()));
}

void printError(const QString& message) {
    write(stderr, (Program + QStringLiteral(": ") + message + QLatin1Char('\n')).toLocal8Bit());
}

// The reason should be a full sentence, as " See veskal-cli diff --help." follows it. An empty
// command points to the program's own help.
int badCommandLine(const QString& command, const QString& reason) {
    const QString help = command.isEmpty() ? Program : Program + QLatin1Char(' ') + command;
    printError(QStringLiteral("%1 See %2 --help.").arg(reason, help));
    return BadCommandLine;
}

void printText(const QString& text) {
    write(stdout, text.toLocal8Bit());
}

// Unlike printText, does no conversion to the local encoding.
void printBytes(const QByteArray& bytes) {
    write(stdout, bytes);
}

// Only exceptions derived from std::exception are caught; others pass through to the caller.
int runCommand(const std::function<int()>& work, int failureStatus) {
    try {
        return work();
    } catch (const std::exception& failure) {
        printError(QString::fromStdString(failure.what()));
    }
    return failureStatus;
}

// An empty result from loadSettingsFile is taken as a missing file; what it throws passes through.
// The message is stored as UTF-8, which runCommand decodes again.
SettingsFile readSettingsFile(const QString& path) {
    SettingsFile file;
    const std::optional<SettingsForm> form = loadSettingsFile(path, file.image);
    if (!form)
        throw std::runtime_error(QStringLiteral("Cannot open file \"%1\". There is no such file")
                                     .arg(path)
                                     .toStdString());
    file.form = *form;
    return file;
}
