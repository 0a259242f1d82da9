// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_line.h"

#include "com_ports.h"
#include "parent_console.h"
#include "process_arguments.h"
#include "settings_file.h"
#include "settings_location.h"
#include "standard_stream.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {
// Turns the program's arguments into a WindowCommandLine: either the choices for the window to
// open, or an exit status with the texts to print. The arguments first have their dashes made
// plain, then go through the parser, then through checks that the parser cannot make, and only
// then are help, version and the port list answered. A caller looks at exitStatus: when it is set,
// finish shows the texts and gives the status back; when it is not, the other fields describe the
// window.
const QString Name = QStringLiteral("Veskal");
// The command that starts the window: the packaged program is installed as
// "veskal", by the convention of commands on the PATH.
QString commandName() {
    return settingsInUserFolder() ? QStringLiteral("veskal") : Name;
}
// What --version says after the name and version: who made it, and the terms.
const QString VersionNotice = QStringLiteral(
    VESKAL_COPYRIGHT
    "\n"
    "License GPL-3.0-or-later: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
    "This is free software: you may change and share it. There is NO WARRANTY.\n");

// The toolkit's own options, which the application object takes from the
// command line later: accepted here so that they keep working. Those of
// every application, those of the X11 platform (-display, -geometry, -name
// and the rest of X11's standard options), and the older ones that the
// toolkit documented and now passes over, so that a desktop entry or a
// shortcut written for them still starts the program.
const QStringList ToolkitOptionsWithValue{QStringLiteral("platform"),
                                          QStringLiteral("platformpluginpath"),
                                          QStringLiteral("platformtheme"),
                                          QStringLiteral("plugin"),
                                          QStringLiteral("qwindowgeometry"),
                                          QStringLiteral("qwindowicon"),
                                          QStringLiteral("qwindowtitle"),
                                          QStringLiteral("qmljsdebugger"),
                                          QStringLiteral("style"),
                                          QStringLiteral("stylesheet"),
                                          QStringLiteral("session"),
                                          QStringLiteral("display"),
                                          QStringLiteral("geometry"),
                                          QStringLiteral("name"),
                                          QStringLiteral("title"),
                                          QStringLiteral("icon"),
                                          QStringLiteral("visual"),
                                          QStringLiteral("ncols"),
                                          QStringLiteral("im"),
                                          QStringLiteral("inputstyle"),
                                          QStringLiteral("fn"),
                                          QStringLiteral("font"),
                                          QStringLiteral("bg"),
                                          QStringLiteral("background"),
                                          QStringLiteral("fg"),
                                          QStringLiteral("foreground"),
                                          QStringLiteral("btn"),
                                          QStringLiteral("button"),
                                          QStringLiteral("dialogs"),
                                          QStringLiteral("fontengine")};
// These stand alone, while those of the list above take the next word as their value. An option in
// the wrong list would leave its value behind as a file name, or swallow the argument after it.
const QStringList ToolkitFlags{QStringLiteral("reverse"),     QStringLiteral("widgetcount"),
                               QStringLiteral("testability"), QStringLiteral("nograb"),
                               QStringLiteral("dograb"),      QStringLiteral("sync"),
                               QStringLiteral("cmap"),        QStringLiteral("noxim")};

// A word processor turns the "--" typed before an option into an en dash
// or an em dash, and a user copies it from there into a shortcut: such a
// dash at the start of an argument means "--".
QString withPlainDashes(const QString& argument) {
    // Only the first character is replaced, so a dash further inside a file name stays: an en dash
    // followed by "help" becomes "--help".
    if (argument.startsWith(QChar(0x2013)) || argument.startsWith(QChar(0x2014)))
        return QStringLiteral("--") + argument.mid(1);
    return argument;
}

// The settings file used when none is named, as the help names it.
QString defaultSettingsName() {
    if (settingsInUserFolder())
        return QDir::toNativeSeparators(userSettingsPath());
    return QLatin1String(SettingsFileName) + QStringLiteral(" beside the program");
}

// Setting the status, even to 0, is what marks a run without a window.
WindowCommandLine ending(int status, const QString& output, const QString& error = {}) {
    WindowCommandLine result;
    result.exitStatus = status;
    result.output = output;
    result.error = error;
    return result;
}

// The reason must be a whole sentence with its full stop, as another follows it: "Veskal: Empty
// file name. See Veskal --help." The three texts go in with one arg call, so a "%1" inside a
// quoted argument is left as it was typed.
WindowCommandLine badWindowCommandLine(const QString& why) {
    return ending(2, {}, QStringLiteral("%1: %2 See %3 --help.\n").arg(Name, why, commandName()));
}

void write(std::FILE* stream, const QString& text) {
    if (text.isEmpty())
        return;
    writeStandardStream(stream, text.toUtf8());
}
} // namespace

SerialPortControl::DeviceForPort WindowCommandLine::deviceForPort() const {
    return comPortDevices(com1Device, com2Device);
}

int WindowCommandLine::finish() const {
    showEndingText(output, error);
    return exitStatus.value_or(0);
}

void showEndingText(const QString& output, const QString& error) {
    if (!useParentConsole()) {
        // One box takes both texts, output first. Trimming drops the line end meant for a console,
        // and the flag tells whether there is an error text.
        showTextBox((output + error).trimmed(), !error.isEmpty());
        return;
    }
    write(stdout, output);
    write(stderr, error);
}

WindowCommandLine readWindowCommandLine(const QStringList& arguments, const PortLister& listPorts) {
    QCommandLineParser parser;
    // Single-dash words are whole options, as the toolkit's own are (-style).
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Edits the settings of a marine VHF radio and sends them to it over a "
                       "serial port."));
    // Help and version are ordinary options here: parse only records them, and the end of this
    // function answers them, so nothing exits from inside the parser.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help and exits."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Shows the program's version and exits."));
    const QCommandLineOption listPortsOption(
        QStringLiteral("list-ports"),
        QStringLiteral("Lists the serial ports of this machine, one per line, and exits."));
    // Builds the option for one port, so that both have the same wording: port 1 gives "--com1",
    // with that port's default device in its help.
    const auto comOption = [](int port) {
        return QCommandLineOption(
            QStringLiteral("com%1").arg(port),
            QStringLiteral("The serial device that COM%1 opens (default %2), or auto: the one "
                           "USB serial cable present at each Send.")
                .arg(QString::number(port), SerialPortControl::defaultDeviceForPort(port)),
            QStringLiteral("device"));
    };
    const QCommandLineOption com1 = comOption(1);
    const QCommandLineOption com2 = comOption(2);
    const QCommandLineOption settings(
        QStringLiteral("settings"),
        QStringLiteral("Reads and saves the settings in this file, an image or a text profile, "
                       "in place of %1. A missing file is created at close: "
                       "a profile when its name ends in .json, an image otherwise.")
            .arg(defaultSettingsName()),
        QStringLiteral("file"));
    // This option has no value name, so the parser takes it as a plain switch. The folder after it
    // arrives as the positional argument, which lets "--fleet" also stand alone.
    const QCommandLineOption fleet(
        QStringLiteral("fleet"),
        QStringLiteral("Opens the fleet window on the fleet folder given after it (its base.json, "
                       "vessels.csv, vessels/ and commissioning.csv), or on the last one it had. "
                       "Without --fleet, a file given after the options is read as with "
                       "--settings, and a folder opens the fleet window on it."));
    parser.addOptions({help, version, listPortsOption, com1, com2, settings, fleet});
    parser.addPositionalArgument(QStringLiteral("file|folder"),
                                 QStringLiteral("A settings file, read as with --settings, or a "
                                                "fleet folder, opened as with --fleet."),
                                 QStringLiteral("[file|folder]"));
    for (const QString& name : ToolkitOptionsWithValue) {
        // The value name makes the parser take the next word too. Without it, "-style fusion"
        // would leave "fusion" to be opened as a settings file.
        QCommandLineOption option(name, QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const QString& name : ToolkitFlags) {
        QCommandLineOption option(name);
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    QStringList plainArguments;
    for (const QString& argument : arguments)
        plainArguments << withPlainDashes(argument);
    // Fails for an unknown option and for one whose value is missing at the end of the line. The
    // first entry, the program's path, is passed over by the parser.
    if (!parser.parse(plainArguments))
        return badWindowCommandLine(parser.errorText());
    const QStringList positional = parser.positionalArguments();
    // One file or folder at most; the message names the second.
    if (positional.size() > 1)
        return badWindowCommandLine(
            QStringLiteral("Unexpected argument '%1'.").arg(positional.at(1)));
    WindowCommandLine result;
    // Going by pointer lets the same checks serve both ports, and the comparison at the end of the
    // loop picks the field to fill.
    for (const QCommandLineOption* option : {&com1, &com2}) {
        const QString name = option->names().first();
        // The value is empty when the option was not given, so both checks below let an absent
        // option through. When it is given twice, the last one counts.
        const QString device = parser.value(*option).trimmed();
        // "--com1 --list-ports" lacks its device: no device name starts with "-".
        if (device.startsWith(QLatin1Char('-')))
            return badWindowCommandLine(QStringLiteral("Missing device after '--%1'.").arg(name));
        // isSet tells an empty device that was typed from an option that was never given.
        if (parser.isSet(*option) && device.isEmpty())
            return badWindowCommandLine(QStringLiteral("Empty device after '--%1'.").arg(name));
        (option == &com1 ? result.com1Device : result.com2Device) = deviceOfWord(device);
    }
    if (parser.isSet(settings)) {
        const QString file = parser.value(settings);
        // The parser takes whatever word follows as the value, so "--settings --fleet" would name
        // a file "--fleet". A file whose name does begin with a dash can be given as "./-name".
        if (file.startsWith(QLatin1Char('-')))
            return badWindowCommandLine(QStringLiteral("Missing file after '--settings'."));
        if (file.trimmed().isEmpty())
            return badWindowCommandLine(QStringLiteral("Empty file after '--settings'."));
        // Made absolute from the working folder, with the name untrimmed: "radio.json" in
        // /home/boat becomes /home/boat/radio.json, and a path already absolute stays as it is.
        result.settingsFile = QDir::current().absoluteFilePath(file);
    }
    if (parser.isSet(fleet)) {
        // The fleet window chooses its port itself and edits a folder, not a file.
        for (const QCommandLineOption* option : {&com1, &com2, &settings})
            if (parser.isSet(*option))
                return badWindowCommandLine(QStringLiteral("'--%1' does not go with '--fleet'.")
                                                .arg(option->names().first()));
        // Without a folder, fleetFolder stays empty, which stands for the last one used.
        result.fleet = true;
        if (!positional.isEmpty()) {
            if (positional.first().trimmed().isEmpty())
                return badWindowCommandLine(QStringLiteral("Empty folder after '--fleet'."));
            // Cleaning drops "." and ".." steps and a closing slash, so in /srv both "fleet/" and
            // "./fleet" give /srv/fleet.
            result.fleetFolder =
                QDir::cleanPath(QDir::current().absoluteFilePath(positional.first()));
        }
    } else if (!positional.isEmpty()) {
        // Two sources for the settings would leave open which one is meant, so the plain argument
        // is refused.
        if (parser.isSet(settings))
            return badWindowCommandLine(
                QStringLiteral("Unexpected argument '%1' beside '--settings'.")
                    .arg(positional.first()));
        if (positional.first().trimmed().isEmpty())
            return badWindowCommandLine(QStringLiteral("Empty file name."));
        const QString path = QDir::current().absoluteFilePath(positional.first());
        // A folder dropped onto the program is a fleet, a file its settings.
        if (QFileInfo(path).isDir()) {
            result.fleet = true;
            result.fleetFolder = QDir::cleanPath(path);
        } else {
            // A path that does not exist lands here too, since isDir is false for it, just as
            // "--settings" accepts a missing file.
            result.settingsFile = path;
        }
    }

    // Answered after all the checks, so a bad command line ends with status 2 even beside
    // "--help". Of several such options, help comes before version, and version before the port
    // list.
    if (parser.isSet(help)) {
        QString text = parser.helpText();
        // Without an application object the parser cannot know the program's name.
        text.replace(QStringLiteral("<executable_name>"), commandName());
        return ending(0, text);
    }
    if (parser.isSet(version))
        return ending(
            0,
            QStringLiteral("%1 %2\n%3").arg(Name, QStringLiteral(VESKAL_VERSION), VersionNotice));
    if (parser.isSet(listPortsOption))
        return ending(0, portListText(listPorts()));
    // With no exit status set, the caller goes on to open a window.
    return result;
}

WindowCommandLine readWindowCommandLine(int argc, char** argv) {
    return readWindowCommandLine(processArguments(argc, argv));
}
