// SPDX-License-Identifier: GPL-3.0-or-later
#include "command.h"

#include <exception>

namespace cli {
namespace {
// Turns a command line into one command's run and an exit status, and writes the help and version
// texts. run() takes the arguments without the program's own name, looks the first one up in the
// list from commands(), and hands the whole list to runCommand(), which parses it, checks it and
// calls the command through a Call. Help is built from the same command and option descriptions
// that feed the parser, so the two agree. Failures travel as exceptions and become a message on
// the Console plus a status here.
const QString Program = QStringLiteral("veskal-cli");

// Serves both the parser and the help tables. runCommand() asks for it by the name "help", so that
// name has to stay in the list.
const OptionSpec HelpOption{{QStringLiteral("h"), QStringLiteral("help")},
                            QString(),
                            QStringLiteral("Shows this help and exits.")};

// "-o, --output OUT"
QString optionCall(const OptionSpec& option) {
    QStringList names;
    for (const QString& name : option.names)
        names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    // With names o and output and the value name OUT this gives "-o, --output OUT". An empty value
    // name marks a switch that takes no value, as it does for QCommandLineOption.
    QString call = names.join(QStringLiteral(", "));
    if (!option.valueName.isEmpty())
        call += QLatin1Char(' ') + option.valueName;
    return call;
}

// Text broken into lines of at most width characters, each after indent.
QString wrapped(const QString& text, int indent, int width = 79) {
    QString result;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QString line;
        for (const QString& word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // The 1 is the space before the word. With indent 32, width 79 and 40 characters on
            // the line, a word of 6 still fits (32 + 40 + 1 + 6 = 79), while one of 7 starts a new
            // line.
            if (!line.isEmpty() && indent + line.size() + 1 + word.size() > width) {
                result += QString(indent, QLatin1Char(' ')) + line + QLatin1Char('\n');
                line.clear();
            }
            line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
        }
        result += QString(indent, QLatin1Char(' ')) + line + QLatin1Char('\n');
    }
    return result;
}

// Two columns: the call, then its description, wrapped beside it.
QString table(const QList<std::pair<QString, QString>>& rows, int indent = 2) {
    qsizetype column = 0;
    for (const auto& row : rows)
        column = std::max(column, row.first.size());
    // One very long call must not squeeze the descriptions into a narrow strip, so the first
    // column stops at 28 characters and longer calls get a line to themselves.
    column = std::min<qsizetype>(column, 28);
    QString text;
    for (const auto& [call, description] : rows) {
        const int start = indent + static_cast<int>(column) + 2;
        // The body comes back with its first line indented too. Beside a short call that indent is
        // cut off again with mid(start), because the padded call fills the same width. With indent
        // 2 and column 28, start is 32: a call of 28 characters shares the line, one of 29 goes
        // above its description.
        QString body = wrapped(description, start);
        const QString head = QString(indent, QLatin1Char(' ')) + call;
        if (head.size() + 2 <= start)
            text += head.leftJustified(start) + body.mid(start);
        else
            text += head + QLatin1Char('\n') + body;
    }
    return text;
}

// Help is added last, as commands do not list it among their own options.
QList<std::pair<QString, QString>> optionRows(const Command& command) {
    QList<std::pair<QString, QString>> rows;
    for (const OptionSpec& option : command.options)
        rows.append({optionCall(option), option.description});
    rows.append({optionCall(HelpOption), HelpOption.description});
    return rows;
}
} // namespace

Call::Call(const Command& command_, const QCommandLineParser& parser_, Console& console_)
    : command(command_), parser(parser_), console(console_) {}

// The option is named without dashes, in its long form, since the message puts "--" before it.
// Only absence counts as missing: an option given an empty value passes and returns the empty
// string. The UsageError ends up in runCommand(), which turns it into a bad usage status.
QString Call::required(const QString& option) const {
    if (!parser.isSet(option))
        throw UsageError(QStringLiteral("Missing option '--%1'.").arg(option).toStdString());
    return parser.value(option);
}

QString Command::helpText() const {
    // trimmed() drops the space left by an empty syntax, and the format's own newline with it, so
    // the newline is added again.
    QString text = QStringLiteral("Usage: %1 %2 %3\n").arg(Program, name, syntax).trimmed() +
                   QLatin1Char('\n') + wrapped(description, 0);
    if (!arguments.isEmpty()) {
        QList<std::pair<QString, QString>> rows;
        for (const ArgumentSpec& argument : arguments)
            rows.append({argument.name, argument.description});
        text += QStringLiteral("\nArguments:\n") + table(rows);
    }
    text += QStringLiteral("\nOptions:\n") + table(optionRows(*this));
    return text;
}

// Built on the first call and kept until the program ends, so pointers from findCommand() stay
// valid. The order here is the order in the program's help; a new command has to be added to this
// list to be found at all.
const std::vector<std::unique_ptr<Command>>& commands() {
    static const std::vector<std::unique_ptr<Command>> all = [] {
        std::vector<std::unique_ptr<Command>> list;
        list.push_back(makeShowCommand());
        list.push_back(makeGetCommand());
        list.push_back(makeExportCommand());
        list.push_back(makeImportCommand());
        list.push_back(makeSetCommand());
        list.push_back(makeNewCommand());
        list.push_back(makeDiffCommand());
        list.push_back(makeSendCommand());
        list.push_back(makeFleetCommand());
        list.push_back(makeReportCommand());
        list.push_back(makeListPortsCommand());
        return list;
    }();
    return all;
}

// The match is exact, including case; nullptr means there is no such command.
const Command* findCommand(const QString& name) {
    for (const auto& command : commands())
        if (command->name == name)
            return command.get();
    return nullptr;
}

namespace {
// An empty command points the user to the program's help instead of a command's. The two-argument
// arg() fills both places in one pass, so a "%2" typed by the user and quoted in the reason is
// left alone.
int badUsage(Console& console, const QString& command, const QString& reason) {
    const QString help = command.isEmpty() ? Program : Program + QLatin1Char(' ') + command;
    console.error(QStringLiteral("%1 See %2 --help.").arg(reason, help));
    return BadUsage;
}

// The arguments still begin with the command's name. QCommandLineParser skips the first entry as a
// program name, so dropping it beforehand would lose a real argument.
int runCommand(const Command& command, const QStringList& arguments, Console& console) {
    QCommandLineParser parser;
    // Added before the command's options: the parser refuses a name already taken, so a command
    // cannot use -h or --help for itself.
    parser.addOption(QCommandLineOption(HelpOption.names, HelpOption.description));
    for (const OptionSpec& option : command.options)
        parser.addOption(QCommandLineOption(option.names, option.description, option.valueName));
    // parse() only records an error, where process() would print it and exit, which would bypass
    // the Console and the returned status.
    if (!parser.parse(arguments))
        return badUsage(console, command.name, parser.errorText());
    try {
        // Asked before the arguments are counted, so that --help works without the required ones.
        // An unknown option beside it has already failed above.
        if (parser.isSet(QStringLiteral("help"))) {
            console.print(command.helpText());
            return Success;
        }
        const QStringList positional = parser.positionalArguments();
        if (positional.size() < command.leastArguments)
            return badUsage(
                console, command.name,
                QStringLiteral("Missing arguments: %1 %2.").arg(command.name, command.syntax));
        // A negative mostArguments means no limit. The index picks the first argument too many:
        // with a limit of 1 and the arguments a b c, the message names b.
        if (command.mostArguments >= 0 && positional.size() > command.mostArguments)
            return badUsage(console, command.name,
                            QStringLiteral("Unexpected argument '%1'.")
                                .arg(positional.at(command.mostArguments)));
        Call call(command, parser, console);
        return command.run(call);
    } catch (const UsageError& failure) {
        // Bad usage found while the command runs gets the same message and status as bad usage
        // found by the parser.
        return badUsage(console, command.name, QString::fromStdString(failure.what()));
    } catch (const std::exception& failure) {
        console.error(QString::fromStdString(failure.what()));
    }
    // Reached only after a failure was printed. The status is the command's own because 1 does not
    // mean trouble everywhere: the help promises that diff exits 1 for differing settings and 2 on
    // trouble.
    return command.failureStatus;
}
} // namespace

// Only the first argument is checked for the program's own options; after a command's name, -h and
// the rest belong to that command's parser.
int run(const QStringList& arguments, Console& console) {
    try {
        if (arguments.isEmpty())
            return badUsage(console, QString(), QStringLiteral("Missing command."));
        const QString first = arguments.first();
        if (first == QLatin1String("--help") || first == QLatin1String("-h")) {
            console.print(programHelp());
            return Success;
        }
        if (first == QLatin1String("--version") || first == QLatin1String("-v")) {
            console.print(versionText());
            return Success;
        }
        if (const Command* command = findCommand(first))
            return runCommand(*command, arguments, console);
        return badUsage(console, QString(), QStringLiteral("Unknown command '%1'.").arg(first));
    } catch (const OutputError& failure) {
        console.error(QString::fromStdString(failure.what()));
    }
    // Every path through the try block returns, so this is the status for output that could not be
    // written.
    return Failed;
}

} // namespace cli

#include "field_rules.h"
#include "profile_fields.h"
#include "settings_location.h"

namespace cli {
namespace {
QString quotedNames(const QStringList& names) {
    QStringList quoted;
    for (const QString& name : names)
        quoted << QLatin1Char('"') + name + QLatin1Char('"');
    return quoted.join(QStringLiteral(", "));
}

QList<std::pair<QString, QString>> keyRows() {
    QList<std::pair<QString, QString>> rows;
    rows.append({QStringLiteral("name, notes"),
                 QStringLiteral("The vessel's name and notes, any text. A profile keeps them; "
                                "they are not settings and never reach the radio.")});
    // Rows follow the order of profileFields(). The switch has no default, so a new kind of field
    // gets no row until a case is added for it.
    for (const ProfileField& field : profileFields()) {
        switch (field.kind) {
        case ProfileField::Kind::Identity:
            rows.append({field.key, QStringLiteral("9 digits, or \"\" for unset.")});
            break;
        case ProfileField::Kind::Choice:
            rows.append({field.key,
                         QStringLiteral("One of %1 (any case).").arg(quotedNames(*field.names))});
            break;
        case ProfileField::Kind::OnOff:
            rows.append({field.key, QStringLiteral("\"on\" or \"off\".")});
            break;
        case ProfileField::Kind::Frequency:
            // Each private channel has a field of its own; only entry 0 makes a row, so the
            // channels share one line, "channel.N". The limits are plain text here and do not
            // follow a change in the rules that check them.
            if (field.entry == 0)
                rows.append({QStringLiteral("channel.N"),
                             QStringLiteral("The frequency of private channel N (1 to 20) in "
                                            "kHz: a multiple of 25 from 155075 to 163025, or "
                                            "\"\" for unset.")});
            break;
        case ProfileField::Kind::Power:
            if (field.entry == 0)
                rows.append({QStringLiteral("power.N"),
                             QStringLiteral("The power of private channel N: \"Low\" or "
                                            "\"High\".")});
            break;
        }
    }
    return rows;
}
} // namespace

QString programHelp() {
    QString text = QStringLiteral(
        "Usage: veskal-cli COMMAND [ARGUMENTS]\n"
        "Reads, changes, compares and sends the settings of a marine VHF radio without a "
        "window.\n"
        "FILE is a settings image (as Veskal.Dat) or a text profile, told apart by content. "
        "A FILE of - is standard input; an OUT of - is standard output.\n"
        "\n"
        "Commands:\n");
    QList<std::pair<QString, QString>> rows;
    for (const auto& command : commands())
        rows.append(
            {(command->name + QLatin1Char(' ') + command->syntax).trimmed(), command->summary});
    text += table(rows);
    for (const auto& command : commands()) {
        text += QStringLiteral("\nveskal-cli %1:\n").arg(command->name);
        text += wrapped(command->description, 2);
        // The command's own options only, without --help, which the end of the text explains once
        // for all commands.
        if (!command->options.isEmpty()) {
            QList<std::pair<QString, QString>> options;
            for (const OptionSpec& option : command->options)
                options.append({optionCall(option), option.description});
            text += table(options, 4);
        }
    }
    // The table stands apart from the sentence above it, so that the manual
    // page (help2man) keeps them as a paragraph and a list.
    text += QStringLiteral("\nKeys:\n") +
            wrapped(QStringLiteral("The fields of a profile, of set, get and diff, and the "
                                   "columns of a fleet sheet."),
                    2) +
            QLatin1Char('\n') + table(keyRows());
    // Written by hand, so it has to be kept in step with the statuses that run() and the commands
    // return.
    text += QStringLiteral(
        "\nExit status:\n"
        "  0  Success.\n"
        "  1  Bad data, a file or port error, a file open in a Veskal window, a radio skipped "
        "or not sent, or output that could not be written.\n"
        "  2  A bad command line.\n"
        "  diff exits 0 when the settings are the same, 1 when they differ and 2 on trouble.\n");
    text += QStringLiteral("\nOptions:\n") +
            table({{QStringLiteral("-h, --help"), QStringLiteral("Shows this help and exits.")},
                   {QStringLiteral("-v, --version"),
                    QStringLiteral("Shows the program's version and exits.")}});
    text += QStringLiteral("\nveskal-cli COMMAND --help shows the command's own help.\n");
    text += QStringLiteral(
        "\nExamples:\n"
        "  veskal-cli new base.json\n"
        "  veskal-cli set base.json band=UK channel.5=157000 power.5=Low\n"
        "  veskal-cli fleet base.json vessels.csv -o vessels\n"
        "  veskal-cli send vessels --port /dev/ttyUSB0 --log commissioning.csv\n"
        "  veskal-cli send vessels --resume commissioning.csv --port /dev/ttyUSB0\n"
        "  veskal-cli report vessels --log commissioning.csv -o sheets.pdf\n"
        "  veskal-cli send aurora.json --dry-run\n"
        "  veskal-cli get aurora.json mmsi atis-mmsi\n"
        "  veskal-cli diff base.json vessels/aurora.json\n"
        "  veskal-cli export radio.dat -o - | jq '.mmsi = \"211234560\"' | veskal-cli import - "
        "-o radio.dat\n");
    // The packaged window keeps each user's settings in their own folder;
    // the portable one beside itself.
    text += settingsInUserFolder()
                ? QStringLiteral("\nFiles:\n"
                                 "  ~/.config/veskal/Veskal.Dat  The window's settings image "
                                 "($XDG_CONFIG_HOME/veskal/Veskal.Dat when that is set).\n"
                                 "  *.json                       Text profiles: UTF-8 JSON, one "
                                 "field per line.\n")
                : QStringLiteral("\nFiles:\n"
                                 "  Veskal.Dat  The window's settings image, beside its "
                                 "executable.\n"
                                 "  *.json      Text profiles: UTF-8 JSON, one field per line.\n");
    text += QStringLiteral(
        "  DIR/.veskal-fleet.sha256  What fleet wrote last into DIR: each profile's SHA-256, "
        "in the sheet's order, as sha256sum -c reads it.\n"
        "  A file open in a Veskal window is not written: close the window first.\n");
    return text;
}

QString versionText() {
    // VESKAL_VERSION and VESKAL_COPYRIGHT must be macros for string literals, since they are
    // joined to their neighbours at compile time.
    return QStringLiteral(
        "veskal-cli " VESKAL_VERSION "\n" VESKAL_COPYRIGHT "\n"
        "License GPL-3.0-or-later: GNU GPL version 3 or later "
        "<https://gnu.org/licenses/gpl.html>.\n"
        "This is free software: you may change and share it. There is NO WARRANTY.\n");
}

} // namespace cli
