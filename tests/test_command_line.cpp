// SPDX-License-Identifier: GPL-3.0-or-later
// The command line, through the built program: a copy of it runs in a folder
// of its own with no display at all, so any attempt to open a window ends it
// with the line that says so and status 1 instead of the expected status.

#include "command_line.h"
#include "headless_process.h"
#include "system_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Holds one finished run of the program. The status starts at -1, which no row expects, so a
// result that was never filled in cannot pass for a real one.
struct Run {
    int status = -1;
    QString output;
    QString error;
};

// Ends the message of each command line refused with status 2. The rows append it to their own
// sentence, so a change of this wording in the program is followed here once.
const QString Help = QStringLiteral("See Veskal --help.\n");
// The toolkit's own lines may come before it.
const QString NoDisplay =
    QStringLiteral("...Veskal: No display could be opened. Veskal needs a desktop session: start "
                   "it from one, or set DISPLAY to a running X server (Xvfb makes a virtual "
                   "one).\n");
} // namespace

// Tests in two ways: endsWithoutAWindow and listsThePortsWithoutADisplay start the copied program
// as a process of its own, while the others call readWindowCommandLine directly and look at the
// fields it returns, with no process and no window.
class TestCommandLine : public QObject {
    Q_OBJECT
    QTemporaryDir folder;
    // Full path of the copy inside folder. It is empty until initTestCase has run, and run()
    // depends on it.
    QString program;

    // Starts the copy without a display and decodes both streams to text. The braces fill Run by
    // position: output and error have the same type, so reordering the fields would swap them
    // without a compile error.
    Run run(const QStringList& arguments) {
        const ProcessRun got = runWithoutDisplay(program, arguments, folder.path());
        return {got.status, streamText(got.output), streamText(got.error)};
    }

private slots:
    // Qt Test calls this once before the first test. A failure here ends the whole class, as
    // nothing could run without the copy.
    void initTestCase() {
        QVERIFY(folder.isValid());
        // Keeps just the file name, so that the copy lies directly in folder; endsWithoutAWindow
        // later expects that name as the folder's single entry.
        program = folder.filePath(QFileInfo(QStringLiteral(VESKAL_EXE)).fileName());
        QVERIFY(QFile::copy(QStringLiteral(VESKAL_EXE), program));
    }

    // Every command line that ends without a window: its status, what it
    // prints, and that it leaves the program's folder as it was (no
    // settings file).
    void endsWithoutAWindow_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("output"); // "HELP" for the help text
        QTest::addColumn<QString>("error");  // "...end" for an error that ends so
        const QString version = QStringLiteral(
            "Veskal " VESKAL_VERSION "\n" VESKAL_COPYRIGHT "\n"
            "License GPL-3.0-or-later: GNU GPL version 3 or later "
            "<https://gnu.org/licenses/gpl.html>.\n"
            "This is free software: you may change and share it. There is NO WARRANTY.\n");
        // The typed parameters turn the braces and plain literals of each row into QStringList and
        // QString. The values must be streamed in the order of the columns above, or Qt Test
        // rejects the row for a wrong type.
        const auto row = [](const char* name, const QStringList& arguments, int status,
                            const QString& output, const QString& error) {
            QTest::newRow(name) << arguments << status << output << error;
        };
        row("help", {"--help"}, 0, "HELP", "");
        row("short help", {"-h"}, 0, "HELP", "");
        row("version", {"--version"}, 0, version, "");
        row("short version", {"-v"}, 0, version, "");
        // The device is accepted and then has no effect: --version decides the outcome wherever it
        // stands.
        row("version after a device", {"--com1", "/dev/ttyUSB0", "--version"}, 0, version, "");
        row("the toolkit's own option", {"-style", "Fusion", "--version"}, 0, version, "");
        // Options that take a value stand among some that take none. If -reverse took one, it
        // would swallow -session and leave 1_2 as a stray argument; if -widgetcount did, --version
        // itself would be lost.
        row("the toolkit's options of every application",
            {"-platform", "xcb", "-platformtheme", "gtk3", "-plugin", "evdevtouch",
             "-qwindowgeometry", "649x417+0+0", "-qwindowtitle", "Radio", "-qwindowicon",
             "radio.png", "-reverse", "-session", "1_2", "-stylesheet", "radio.qss", "-widgetcount",
             "--version"},
            0, version, "");
        row("X11's standard options",
            {"-display", ":0", "-geometry", "649x417+10+10", "-name", "radio", "-title", "Radio",
             "-visual", "TrueColor", "-fn", "fixed", "-bg", "white", "-fg", "black", "-btn", "grey",
             "--version"},
            0, version, "");
        // The same check for the = form and for flags in a row: -cmap must not take -im as its
        // value, or ibus would be left over.
        row("X11's options in their other spellings",
            {"--display=:0", "-font",   "fixed",       "-background", "white",    "-foreground",
             "black",        "-button", "grey",        "-ncols",      "16",       "-cmap",
             "-im",          "ibus",    "-inputstyle", "onthespot",   "-noxim",   "-sync",
             "-nograb",      "-dograb", "-icon",       "radio.png",   "--version"},
            0, version, "");
        row("the toolkit's options of Windows", {"-dialogs=none", "-fontengine=freetype", "-v"}, 0,
            version, "");
        row("an en dash for --", {"\u2013version"}, 0, version, "");
        row("an em dash for --", {"\u2014version"}, 0, version, "");
        // The dash is read as --, so the message quotes the bare name 'com'. It also shows that
        // --com is not accepted as a short form of --com1 or --com2.
        row("an en dash before a misspelt option", {"\u2013com", "COM7"}, 2, "",
            "Veskal: Unknown option 'com'. " + Help);
        // Status 1 means that the command line was accepted and the window could not open; status
        // 2 is kept for command lines that are refused.
        row("no display", {}, 1, "", NoDisplay);
        row("no display for a device", {"--com1", "/dev/ttyUSB0"}, 1, "", NoDisplay);
        row("a platform the toolkit lacks", {"-platform", "nosuch"}, 1, "", NoDisplay);
        row("unknown option", {"--bogus"}, 2, "", "Veskal: Unknown option 'bogus'. " + Help);
        // A mistake outweighs a request for help: the output stays empty and the status is 2,
        // although --help comes first.
        row("unknown option beside help", {"--help", "--bogus"}, 2, "",
            "Veskal: Unknown option 'bogus'. " + Help);
        row("missing device", {"--com1"}, 2, "", "Veskal: Missing value after '--com1'. " + Help);
        // The word after --com2 is an option, so it is not taken as the device, and the message
        // says "device" here where a missing last word gives "value".
        row("an option where the device goes", {"--com2", "--list-ports"}, 2, "",
            "Veskal: Missing device after '--com2'. " + Help);
        row("empty device", {"--com1", ""}, 2, "", "Veskal: Empty device after '--com1'. " + Help);
        row("empty device after =", {"--com2="}, 2, "",
            "Veskal: Empty device after '--com2'. " + Help);
        // Two spaces count as empty, just like "" and --com1= would.
        row("blank device", {"--com1", "  "}, 2, "",
            "Veskal: Empty device after '--com1'. " + Help);
        row("a second file", {"boat.json", "Veskal.Dat"}, 2, "",
            "Veskal: Unexpected argument 'Veskal.Dat'. " + Help);
        // --settings has already named the file, so even a single bare file name is one too many.
        row("a file beside --settings", {"--settings", "a.json", "b.json"}, 2, "",
            "Veskal: Unexpected argument 'b.json' beside '--settings'. " + Help);
        row("an empty file name", {""}, 2, "", "Veskal: Empty file name. " + Help);
        row("a second folder for the fleet", {"--fleet", "one", "two"}, 2, "",
            "Veskal: Unexpected argument 'two'. " + Help);
        row("the fleet with a device", {"--fleet", "--com1", "COM7"}, 2, "",
            "Veskal: '--com1' does not go with '--fleet'. " + Help);
        // Here --fleet comes last and in the row before last it comes first: the clash is found in
        // either order.
        row("the fleet with a settings file", {"--settings", "a.json", "--fleet"}, 2, "",
            "Veskal: '--settings' does not go with '--fleet'. " + Help);
        row("no display for the fleet", {"--fleet", "boats"}, 1, "", NoDisplay);
        // No boat.json exists in the folder, yet the run gets as far as the display: a bare file
        // name is accepted without the file being there.
        row("no display for a file dropped onto the program", {"boat.json"}, 1, "", NoDisplay);
        row("missing settings file", {"--settings"}, 2, "",
            "Veskal: Missing value after '--settings'. " + Help);
        row("an option where the settings file goes", {"--settings", "--version"}, 2, "",
            "Veskal: Missing file after '--settings'. " + Help);
        row("empty settings file", {"--settings="}, 2, "",
            "Veskal: Empty file after '--settings'. " + Help);
        row("the toolkit's option without its value", {"-style"}, 2, "",
            "Veskal: Missing value after '-style'. " + Help);
    }
    void endsWithoutAWindow() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, output);
        QFETCH(QString, error);
        const Run got = run(arguments);
        // The three dots are a mark of the table, not expected text: mid(3) drops them and the
        // rest need only match the end of the error stream.
        if (error.startsWith(QLatin1String("...")))
            QVERIFY2(got.error.endsWith(error.mid(3)), qPrintable(got.error));
        else
            QCOMPARE(got.error, error);
        // Checked after the error text, so that a failing row shows first what the program said
        // and not just a number.
        QCOMPARE(got.status, status);
        if (output == QLatin1String("HELP")) {
            // The help text is checked by its first line and the options it must list, so its
            // other wording can change without touching this test.
            QVERIFY2(
                got.output.startsWith(QStringLiteral("Usage: Veskal [options] [file|folder]\n")),
                qPrintable(got.output));
            for (const char* option : {"--help", "--version", "--list-ports", "--com1 <device>",
                                       "--com2 <device>", "--settings <file>", "--fleet"})
                QVERIFY2(got.output.contains(QLatin1String(option)), option);
            QVERIFY(!got.output.contains(QLatin1String("-style"))); // the toolkit's stay unlisted
        } else {
            QCOMPARE(got.output, output);
        }
        // The rows share one folder, so a file left behind by one row would fail the later ones as
        // well.
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{QFileInfo(program).fileName()});
    }

    // The machine's real ports, whatever they are: one line each, or one
    // line saying there are none.
    void listsThePortsWithoutADisplay() {
        const Run got = run({QStringLiteral("--list-ports")});
        QCOMPARE(got.error, QString());
        QCOMPARE(got.status, 0);
        QVERIFY(got.output.endsWith(QLatin1Char('\n')));
        // The expected text comes from the ports seen by the test process just after the run, so a
        // cable plugged in or pulled out between the two makes them differ.
        QCOMPARE(got.output, portListText(availableSerialPorts()));
    }

    // What a command line hands the window: the device for each button and
    // the settings file, absolute.
    void devicesGoToTheirButtons_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("com1");
        QTest::addColumn<QString>("com2");
        QTest::addColumn<QString>("settings");
        // Ends with a slash, so rows append a bare name; fleetTakesItsFolder_data has a here
        // without one.
        const QString here = QDir::currentPath() + QLatin1Char('/');
        const QString absolute = QDir::rootPath() + QStringLiteral("radios/Boat One.json");
        // Asked from the port class and not written out, so the rows hold whatever the default
        // devices are.
        const QString default1 = SerialPortControl::defaultDeviceForPort(1);
        const QString default2 = SerialPortControl::defaultDeviceForPort(2);
        QTest::newRow("none") << QStringList{} << default1 << default2 << QString();
        QTest::newRow("COM1") << QStringList{"--com1", "/dev/ttyUSB0"} << "/dev/ttyUSB0" << default2
                              << QString();
        QTest::newRow("COM2 with =")
            << QStringList{"--com2=/dev/ttyACM0"} << default1 << "/dev/ttyACM0" << QString();
        // COM2 is given first on purpose: each device must go to the button its option names, not
        // to the next free one.
        QTest::newRow("both, as Windows names them")
            << QStringList{"--com2", "COM7", "--com1", "COM12"} << "COM12"
            << "COM7" << QString();
        // Repeating an option is no error and the later value wins, unlike a second file name,
        // which is refused.
        QTest::newRow("the last one given")
            << QStringList{"--com1", "/dev/ttyS4", "--com1", "/dev/ttyUSB1"} << "/dev/ttyUSB1"
            << default2 << QString();
        // These flags take no value. Were -cmap to take --com1 as one, com1 would stay at its
        // default.
        QTest::newRow("after the toolkit's flags")
            << QStringList{"-sync", "-nograb", "-reverse", "-cmap", "--com1", "/dev/ttyUSB0"}
            << "/dev/ttyUSB0" << default2 << QString();
        QTest::newRow("with en and em dashes")
            << QStringList{"\u2013com1", "COM7", "\u2014com2=COM8", "\u2013settings", "boat.json"}
            << "COM7"
            << "COM8" << here + "boat.json";
        QTest::newRow("beside the toolkit's option")
            << QStringList{"-platform", "offscreen", "--com1", "/dev/pts/3"} << "/dev/pts/3"
            << default2 << QString();
        QTest::newRow("settings from the working folder")
            << QStringList{"--settings", "boat.json"} << default1 << default2 << here + "boat.json";
        // The settings path is made absolute but its ../ stays as typed, while device paths and
        // fleet folders have theirs resolved.
        QTest::newRow("settings a folder up, with =")
            << QStringList{"--settings=../fleet/boat.dat"} << default1 << default2
            << here + "../fleet/boat.dat";
        QTest::newRow("a file dropped onto the program")
            << QStringList{absolute} << default1 << default2 << absolute;
        QTest::newRow("a file after a device") << QStringList{"--com2", "COM3", "boat.json"}
                                               << default1 << "COM3" << here + "boat.json";
        // A device path is a path: from the working folder, not from /dev.
        QTest::newRow("device paths from the working folder")
            << QStringList{"--com1", "win/cable", "--com2=./radio/../cable"}
            << QDir::toNativeSeparators(here + "win/cable")
            << QDir::toNativeSeparators(here + "cable") << QString();
        QTest::newRow("settings absolute, beside a device")
            << QStringList{"--com1", "/dev/ttyUSB0", "--settings", absolute} << "/dev/ttyUSB0"
            << default2 << absolute;
    }
    void devicesGoToTheirButtons() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, com1);
        QFETCH(QString, com2);
        QFETCH(QString, settings);
        // The program's name goes first, as in argv; without it the first real argument would
        // stand in its place.
        const WindowCommandLine line =
            readWindowCommandLine(QStringList{QStringLiteral("Veskal")} + arguments);
        // An empty exitStatus means that a window is to open. It differs from a status of 0, which
        // also ends the program, as after --list-ports.
        QVERIFY(!line.exitStatus);
        QCOMPARE(line.output + line.error, QString());
        QCOMPARE(line.deviceForPort()(1), com1);
        QCOMPARE(line.deviceForPort()(2), com2);
        QCOMPARE(line.settingsFile, settings);
    }

    // --fleet opens the fleet window: on the folder after it, absolute,
    // or on the last one (empty); never on a settings file.
    void fleetTakesItsFolder_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("folder");
        const QString here = QDir::currentPath();
        QTest::newRow("no folder") << QStringList{"--fleet"} << QString();
        // The trailing slash is dropped: boats/ becomes here + "/boats".
        QTest::newRow("a folder from the working folder")
            << QStringList{"--fleet", "boats/"} << here + "/boats";
        QTest::newRow("the folder first")
            << QStringList{"../boats", "--fleet"} << QDir::cleanPath(here + "/../boats");
        // A folder that exists opens the fleet without --fleet; the temporary folder is used
        // because it is there on the machine running the test.
        QTest::newRow("a folder dropped onto the program")
            << QStringList{QDir::tempPath()} << QDir::cleanPath(QDir::tempPath());
        QTest::newRow("with the toolkit's option")
            << QStringList{"-style", "Fusion", "--fleet", QDir::rootPath() + "srv/fleet"}
            << QDir::rootPath() + "srv/fleet";
    }
    void fleetTakesItsFolder() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, folder);
        const WindowCommandLine line =
            readWindowCommandLine(QStringList{QStringLiteral("Veskal")} + arguments);
        QVERIFY(!line.exitStatus);
        QVERIFY(line.fleet);
        QCOMPARE(line.fleetFolder, folder);
        // The folder must not be taken for a settings file as well, above all when it was given as
        // a bare argument.
        QCOMPARE(line.settingsFile, QString());
        // A file, without --fleet, is no fleet.
        QVERIFY(
            !readWindowCommandLine({QStringLiteral("Veskal"), QStringLiteral("boat.json")}).fleet);
    }

    // --list-ports prints the list as the port layer writes it.
    void listPortsPrintsTheList() {
        const SerialPortList ports{{QStringLiteral("/dev/ttyUSB0"), QStringLiteral("CP2102"),
                                    QStringLiteral("Silicon Labs"), QStringLiteral("10c4:ea60"),
                                    QStringLiteral("0001")}};
        // The second argument supplies the list in place of the machine's ports, so the printed
        // line is the same everywhere. The lambda refers to ports, which outlives the call.
        const WindowCommandLine line = readWindowCommandLine(
            {QStringLiteral("Veskal"), QStringLiteral("--list-ports")}, [&] { return ports; });
        // Compared with an optional that holds 0, so a missing status, which would open a window,
        // fails here.
        QCOMPARE(line.exitStatus, std::optional<int>(0));
        QCOMPARE(line.output,
                 QStringLiteral("/dev/ttyUSB0: CP2102, Silicon Labs, USB 10c4:ea60, serial number "
                                "0001\n"));
    }
};

// Creates an application object without a GUI, so the test program itself runs where there is no
// display.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_command_line.moc"
