// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The commands of veskal-cli: each is a class with its name, syntax,
// options and one run function, listed once in the registry. The registry
// is what the program runs, what --help and each command's --help print,
// and what the manual page is made from.

#include "console.h"

#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>
#include <vector>

namespace cli {

// Exit statuses: success, then bad data or a file or port error, then a
// bad command line. diff has its own, as diff's: 0 same, 1 different, 2
// trouble.
enum ExitStatus : int { Success = 0, Failed = 1, BadUsage = 2 };

// A command line that cannot be run: its reason; the program adds the
// pointer to --help and ends with BadUsage.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct OptionSpec {
    QStringList names; // the short name first, when there is one
    QString valueName; // empty for a flag
    QString description;
};

struct ArgumentSpec {
    QString name;
    QString description;
};

class Command;

// One run of a command: its parsed command line and its streams.
class Call {
public:
    Call(const Command& command, const QCommandLineParser& parser, Console& console);
    const Command& command;
    const QCommandLineParser& parser;
    Console& console;

    QStringList positional() const { return parser.positionalArguments(); }
    bool isSet(const QString& option) const { return parser.isSet(option); }
    QString value(const QString& option) const { return parser.value(option); }
    // The value of an option the command cannot go without; UsageError
    // when it is missing.
    QString required(const QString& option) const;
};

class Command {
public:
    virtual ~Command() = default;

    QString name;
    QString syntax;      // follows "veskal-cli NAME" in the usage line
    QString summary;     // one line in the program's --help
    QString description; // the command's own --help
    QList<ArgumentSpec> arguments;
    QList<OptionSpec> options;
    int leastArguments = 0;
    int mostArguments = -1; // -1: no limit
    // The status of a failure the run throws (diff has 2 for trouble).
    int failureStatus = Failed;

    virtual int run(Call& call) const = 0;

    // The command's --help.
    QString helpText() const;
};

// Every command, in the order --help lists them.
const std::vector<std::unique_ptr<Command>>& commands();
const Command* findCommand(const QString& name);

// Runs a whole command line (without the program's name): the command's
// name, then its arguments. Every failure is reported on the console's
// error stream; returns the exit status.
int run(const QStringList& arguments, Console& console);

// The program's --help: every command with its options, every key of a
// profile with its values, the exit statuses, examples and files. The
// manual page is made from it.
QString programHelp();
// The program's --version.
QString versionText();

// The commands, one file each.
std::unique_ptr<Command> makeShowCommand();
std::unique_ptr<Command> makeGetCommand();
std::unique_ptr<Command> makeExportCommand();
std::unique_ptr<Command> makeImportCommand();
std::unique_ptr<Command> makeSetCommand();
std::unique_ptr<Command> makeNewCommand();
std::unique_ptr<Command> makeDiffCommand();
std::unique_ptr<Command> makeSendCommand();
std::unique_ptr<Command> makeFleetCommand();
std::unique_ptr<Command> makeReportCommand();
std::unique_ptr<Command> makeListPortsCommand();

} // namespace cli
