// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the commands of veskal-cli share: their command line, their output,
// and how they read and write settings files.

#include "config_image.h"
#include "profile.h"
#include "settings_file.h"

#include <QByteArray>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Exit statuses: as diff has them for the diff command, for all the others
// success, then bad data or a file or port error, then a bad command line.
enum ExitStatus : int { Success = 0, Failed = 1, BadCommandLine = 2 };

// One command's own command line: its --help, its arguments and options.
class CommandLine {
public:
    // syntax follows "veskal-cli <name>" in the usage line.
    CommandLine(const QString& name, const QString& syntax, const QString& description);

    QCommandLineParser parser;

    // A positional argument naming a settings image or a text profile.
    void addSettingsFile(const QString& name);
    // -o OUT, --output OUT, with what it writes.
    QCommandLineOption addOutput(const QString& description);

    // Reads the command's arguments (its name first). Returns the exit status
    // when the command ends here: after --help, or for a bad command line,
    // whose reason goes to standard error. mostArguments -1: no limit.
    std::optional<int> read(const QStringList& arguments, int leastArguments, int mostArguments);
    QStringList positional() const { return parser.positionalArguments(); }
    // The value of a required option, or the status for its absence.
    std::optional<int> require(const QCommandLineOption& option) const;

private:
    QCommandLineOption help_;
    QString name_;
    QString syntax_;
};

// "veskal-cli: " and the message, on standard error.
void printError(const QString& message);
// The status of a bad command line, with its reason and a pointer to --help.
int badCommandLine(const QString& command, const QString& reason);
void printText(const QString& text);
void printBytes(const QByteArray& bytes);

// Runs a command's work; a failure it throws is printed and gives
// failureStatus. Returns the status the work returns.
int runCommand(const std::function<int()>& work, int failureStatus = Failed);

// A settings file as it was read: an image or a text profile, told apart
// by content, read by the same rules as the window's.
struct SettingsFile {
    TConfigImage image{};
    SettingsForm form = SettingsForm::Image;
};
// Throws std::runtime_error (ProfileError for a bad profile) naming the
// file; unlike the window, a missing file is an error here.
SettingsFile readSettingsFile(const QString& path);
