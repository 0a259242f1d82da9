// SPDX-License-Identifier: GPL-3.0-or-later
// The commands of veskal-cli run in-process, their streams held in memory:
// each command's cases as a table, on real files in a folder of their own,
// with the lock a Veskal window takes held by the test where a window would
// hold it. Nothing here opens a serial port.

#include "command.h"
#include "console.h"

#include "config_image.h"
#include "profile.h"
#include "profile_fields.h"
#include "session.h"
#include "settings_lock.h"
#include "test_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <map>
#include <thread>

namespace {
// A default Result carries status -1, which no test here expects, so one never filled in cannot
// pass for success. Output stays as raw bytes because it may be a binary image, while the error is
// decoded from UTF-8 for comparing with QString.
struct Result {
    int status = -1;
    QByteArray output;
    QString error;
};

// Damaged bytes the window shows in its own way: a hex letter in the MMSI,
// an unset and a damaged channel, a band above the list, powers of 7 and 9.
TConfigImage damagedImage() {
    TConfigImage image = DefaultImage;
    image[offs::BandSelect] = 12;
    image[offs::DscAtisMode] = 2;
    // Entries 0 to 4 get 7 and the rest 9, so a mistake about which entry a command reads or
    // writes is more likely to show than with one value throughout.
    for (int e = 0; e < offs::EntryCount; ++e)
        image[entryOffset(e) + offs::EntryPower] = e < 5 ? 7 : 9;
    const QByteArray mmsi = QByteArray::fromHex("21AB3456F0");
    // The hex text decodes to five bytes, which overwrite the image from offs::MMSI to offs::MMSI
    // + 4. The copy has no bounds check of its own, so a longer string would run on into the
    // fields after it.
    std::copy(mmsi.begin(), mmsi.end(), image.begin() + offs::MMSI);
    image[entryOffset(1)] = 0xAA;
    image[entryOffset(6)] = 0x1C;
    return image;
}
} // namespace

// Tests build their files in a fresh temporary folder that is also the working directory, call
// cli::run through the run helper and compare status, both streams and the bytes on disk. Qt Test
// calls init before each test function, and before each row of a table, with cleanup after it, so
// no case sees files an earlier one left. A refusal is proved by taking contents before the run
// and comparing after it.
class TestCliCommands : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> folder;

    // Commands are given bare names, which resolve against the working directory, while the test's
    // own reads and writes go through this full path. Both reach the same file only because init
    // makes the folder current.
    QString path(const QString& name) const { return folder->filePath(name); }

    void writeFile(const QString& name, const QByteArray& bytes) const {
        writeFileBytes(path(name), bytes);
    }

    // Bytes are compared rather than timestamps, so a file rewritten with the same content counts
    // as unchanged. The map's order makes two snapshots comparable with a plain ==.
    std::map<QString, QByteArray> contents() const { return filesIn(folder->path()); }

    // A new console for each call keeps the output of one command from mixing with that of the
    // next. By default there is no terminal, which the refusal to send to several radios relies
    // on, and an empty outputFailure stands for a standard output that works.
    static Result run(const QStringList& arguments, const QByteArray& input = {},
                      bool terminal = false, const QString& outputFailure = {}) {
        cli::MemoryConsole console;
        console.input = input;
        console.terminal = terminal;
        console.outputFailure = outputFailure;
        const int status = cli::run(arguments, console);
        return {status, console.output, QString::fromUtf8(console.error)};
    }

private slots:
    // boat.dat holds the damaged image and boat.json the default settings, so the two differ in
    // content as well as in form; a diff of them is expected to end with 1. The fleet folder
    // starts empty, which the send refusal for a folder without profiles needs.
    void init() {
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
        // This has to come before any command runs, since the arguments name files relatively. A
        // failed QVERIFY returns from init, so nothing is written into another folder by mistake.
        QVERIFY(QDir::setCurrent(folder->path()));
        writeFile(QStringLiteral("boat.dat"), bytesOf(damagedImage()));
        writeFile(QStringLiteral("boat.json"), writeProfile(DefaultImage));
        QVERIFY(QDir(folder->path()).mkdir(QStringLiteral("fleet")));
    }
    void cleanup() {
        // The process leaves the folder before it is deleted: Windows does not remove a directory
        // that is some process's current one, and elsewhere the process would be left in a
        // directory that no longer exists.
        QDir::setCurrent(QDir::tempPath());
        folder.reset();
    }

    // A refusal: its status, the start of its one line on standard error,
    // nothing on standard output and not one byte written anywhere.
    void refusalsWriteNothing_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        // The values must be streamed in the order and with the types of the columns added above.
        // The error may be just the start of the message; a row that ends its text with a newline
        // fixes the whole line.
        const auto row = [](const char* name, const QStringList& arguments, int status,
                            const QString& error) {
            QTest::newRow(name) << arguments << status << error;
        };
        // In this table status 2 goes with a command line that is wrong in itself, such as a
        // missing argument or an unknown option, and status 1 with a file, key or value that
        // cannot be used.
        row("a folder as FILE", {"show", "fleet"}, 1,
            "veskal-cli: Cannot open file \"fleet\". It is a folder\n");
        row("a missing file", {"get", "none.json", "mmsi"}, 1,
            "veskal-cli: Cannot open file \"none.json\". There is no such file\n");
        row("get of an unknown key", {"get", "boat.json", "bnad"}, 1,
            "veskal-cli: \"bnad\": no such key (did you mean \"band\"?)");
        row("get without a key", {"get", "boat.json"}, 2,
            "veskal-cli: Missing arguments: get FILE KEY...");
        row("set without a change", {"set", "boat.dat", "boat.json"}, 2,
            "veskal-cli: Missing arguments: set FILE... KEY=VALUE... [-o OUT].");
        // Unlike boat.json in the row before, which passes as a second FILE, the bare word band is
        // answered as a change that lacks its value.
        row("set with a key but no value", {"set", "boat.dat", "band"}, 2,
            "veskal-cli: Expected KEY=VALUE, got 'band'.");
        row("set -o of two files", {"set", "boat.dat", "boat.json", "band=UK", "-o", "x.json"}, 2,
            "veskal-cli: -o takes one FILE. See veskal-cli set --help.\n");
        // The equals sign marks the argument as a change even though no such key exists. Taken as
        // a file name it would give a misleading message about a missing file.
        row("set: a mistyped key is a key, not a file", {"set", "boat.dat", "chanel.5=157000"}, 1,
            "veskal-cli: boat.dat: chanel.5=157000: no such key");
        // The good file stands first on purpose: a command that wrote file by file would already
        // have changed boat.json when none.dat failed, and the comparison of contents would show
        // it.
        row("set: one bad file of two", {"set", "boat.json", "none.dat", "channel.5=157000"}, 1,
            "veskal-cli: Cannot open file \"none.dat\".");
        row("set: a bad value in the second file",
            {"set", "boat.json", "boat.dat", "channel.1=", "power.1=Low", "swap-band=of"}, 1,
            "veskal-cli: boat.json: swap-band=of: must be \"on\" or \"off\"\n");
        // The argument holds a real carriage return, and the message must show it as a backslash
        // and an r. Printed raw, it would send a terminal's cursor back to the start of the line
        // and hide part of the message.
        row("set: a control character is escaped", {"set", "boat.json", "mmsi=21123\r"}, 1,
            "veskal-cli: boat.json: mmsi=21123\\r: ");
        row("set: a name into an image", {"set", "boat.dat", "name=Aurora"}, 1,
            "veskal-cli: boat.dat: name=Aurora: an image has no name or notes");
        row("new over an existing file", {"new", "boat.json"}, 1,
            "veskal-cli: boat.json exists: give --force to replace it\n");
        row("import of an image", {"import", "boat.dat", "-o", "x.dat"}, 1,
            "veskal-cli: \"boat.dat\" is no text profile");
        row("diff of standard input twice", {"diff", "-", "-"}, 2,
            "veskal-cli: Standard input can be only one of the two files.");
        row("send without a port", {"send", "boat.dat"}, 2,
            "veskal-cli: Missing option '--port'. See veskal-cli send --help.\n");
        // The port named does not exist, so nothing could be sent even if the check were passed.
        // Status 2 shows that the refusal comes from the command line and not from a failed
        // attempt to open the port.
        row("send of several radios without a terminal or --yes",
            {"send", "boat.dat", "boat.json", "--port", "/nonexistent/tty"}, 2,
            "veskal-cli: Several radios without a terminal to ask before each: give --yes");
        // A folder given to send stands for the *.json profiles in it. With none there the command
        // must fail, as a round over no radios would otherwise look like a success.
        row("send of an empty folder", {"send", "fleet", "--port", "/nonexistent/tty"}, 1,
            "veskal-cli: \"fleet\" is a folder with no profile (*.json) in it\n");
        row("fleet in a code page it does not know",
            {"fleet", "boat.json", "boat.json", "-o", "fleet", "--encoding", "ebcdic"}, 2,
            "veskal-cli: --encoding takes windows-1252, latin-1 or utf-8, not 'ebcdic'. See "
            "veskal-cli fleet --help.\n");
        row("unknown command", {"frobnicate"}, 2,
            "veskal-cli: Unknown command 'frobnicate'. See veskal-cli --help.\n");
        row("unknown option", {"get", "--bogus", "boat.dat", "mmsi"}, 2,
            "veskal-cli: Unknown option 'bogus'. See veskal-cli get --help.\n");
    }
    void refusalsWriteNothing() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, error);
        // The snapshot has to be taken before the run; it covers the files init wrote, so both a
        // changed file and a new one make the final comparison fail.
        const auto before = contents();
        const Result got = run(arguments);
        QVERIFY2(got.error.startsWith(error), qPrintable(got.error));
        // Since a row may hold only the start of the message, this count is what proves that the
        // rest of it neither breaks into a second line nor lacks its newline.
        QCOMPARE(got.error.count(QLatin1Char('\n')), 1);
        QCOMPARE(got.status, status);
        QCOMPARE(got.output, QByteArray());
        QVERIFY(contents() == before);
    }

    // get prints each value as the profile writes it: the same words for
    // every key, damaged bytes included.
    void getPrintsTheProfilesWords() {
        // The keys come from the program's own table, so a field added there is tested without a
        // change here. The expected words come from writeProfile on the same damaged image that
        // boat.dat was written from.
        QStringList keys;
        for (const ProfileField& field : profileFields())
            keys << field.key;
        const Result got = run(QStringList{"get", "boat.dat"} + keys);
        QCOMPARE(got.status, 0);
        const QStringList lines = QString::fromUtf8(got.output).split(QLatin1Char('\n'));
        // The output ends with a newline, so split yields one empty item after the last value:
        // three keys would give four items. A missing line, or a value that broke into two,
        // changes the count.
        QCOMPARE(lines.size(), keys.size() + 1);
        const QJsonObject profile = QJsonDocument::fromJson(writeProfile(damagedImage())).object();
        for (int i = 0; i < keys.size(); ++i) {
            const QJsonValue value = profile.value(keys[i]);
            // A profile holds some values as JSON numbers and others as strings.
            // QJsonValue::toString gives an empty string for a number, so numbers are turned into
            // text separately; a null value also becomes the empty line get is to print.
            const QString expected =
                value.isDouble() ? QString::number(value.toInteger()) : value.toString();
            QCOMPARE(lines[i], expected);
        }
    }

    // set writes every file it is given back in its own form, or nothing
    // when one of them fails; show and get then read the change.
    void setChangesSeveralFiles() {
        writeFile(QStringLiteral("fleet/b.json"), writeProfile(damagedImage()));
        // boat.dat is named twice, the second time as ./boat.dat. The run must still succeed with
        // no message, so the command may not trip over its own hold on a file it meets again under
        // another spelling.
        const Result got = run({"set", "boat.dat", "boat.json", "fleet/b.json", "./boat.dat",
                                "channel.5=157000", "power.5=High"});
        QCOMPARE(got.error, QString());
        QCOMPARE(got.status, 0);
        for (const char* file : {"boat.dat", "boat.json", "fleet/b.json"}) {
            const QByteArray bytes = fileBytes(path(QLatin1String(file)));
            // A profile starts with a brace and an image does not, so this checks in both
            // directions that each file kept its form: boat.dat must not turn into JSON, nor the
            // profiles into images.
            QCOMPARE(bytes.startsWith('{'), QByteArray(file).endsWith(".json"));
            QCOMPARE(run({"get", file, "channel.5", "power.5"}).output,
                     QByteArray("157000\nHigh\n"));
        }
        // Only the two fields changed.
        TConfigImage expected = damagedImage();
        // applyFieldValue reports a refusal by a result that tests true, hence the negation.
        // Applying the two changes to a fresh damaged image gives the exact bytes expected, so a
        // set that also tidied the damaged fields would fail here.
        QVERIFY(!applyFieldValue(expected, QStringLiteral("channel.5"), QStringLiteral("157000")));
        QVERIFY(!applyFieldValue(expected, QStringLiteral("power.5"), QStringLiteral("High")));
        QCOMPARE(fileBytes(path(QStringLiteral("boat.dat"))), bytesOf(expected));
    }

    // A profile's name and notes survive every rewrite, show prints them
    // first and get prints them escaped; an image has none to give.
    void labelsSurviveRewrites() {
        ProfileLabel label;
        label.name = QStringLiteral("Aurora");
        label.notes = QStringLiteral("Skipper: J\u00f6rg\nCall before 9");
        writeFile(QStringLiteral("aurora.json"), writeProfile(DefaultImage, label));
        // The label takes three different routes in turn: a rewrite in place, a copy through set
        // -o, and an export of a profile to a profile. Each step reads what the one before it
        // wrote, so a name lost anywhere is missing from the files after it.
        QCOMPARE(run({"set", "aurora.json", "band=UK"}).status, 0);
        QCOMPARE(run({"set", "aurora.json", "mmsi=211234560", "-o", "copy.json"}).status, 0);
        QCOMPARE(run({"export", "copy.json", "-o", "again.json"}).status, 0);
        for (const char* file : {"aurora.json", "copy.json", "again.json"})
            QCOMPARE(readProfileContent(fileBytes(path(QLatin1String(file)))).label.name,
                     label.name);
        const Result shown = run({"show", "aurora.json"});
        // The line break inside the notes must come out as a backslash and an n, otherwise the
        // second line of the notes would look like a row of its own in the listing. Letters beyond
        // ASCII stay as UTF-8.
        QVERIFY(shown.output.startsWith("name             Aurora\n"
                                        "notes            Skipper: J\xc3\xb6rg\\nCall before 9\n"
                                        "mmsi   "));
        QCOMPARE(run({"get", "aurora.json", "name", "notes", "band"}).output,
                 QByteArray("Aurora\nSkipper: J\xc3\xb6rg\\nCall before 9\nUK\n"));
        // An empty value clears the notes instead of being refused. get still prints a line for
        // the cleared field, so its output ends in two newlines and the lines keep matching the
        // keys asked for.
        QCOMPARE(run({"set", "aurora.json", "name=Aurora II", "notes="}).status, 0);
        QCOMPARE(run({"get", "aurora.json", "name", "notes"}).output, QByteArray("Aurora II\n\n"));

        // The copy with a name and notes becomes an image of 97 bytes, which has no room for a
        // label. Exporting that image again must therefore give a profile whose label is empty,
        // not one invented from the file name.
        QCOMPARE(run({"import", "copy.json", "-o", "copy.dat"}).status, 0);
        QCOMPARE(fileBytes(path(QStringLiteral("copy.dat"))).size(), 97);
        QVERIFY(readProfileContent(run({"export", "copy.dat"}).output).label.isEmpty());
        QVERIFY(!run({"show", "boat.dat"}).output.contains("name "));
    }

    // - is standard input as FILE and standard output as OUT, so that
    // commands meet in a pipe; a profile and an image pass through alike.
    void standardStreamsJoinCommands() {
        const Result exported = run({"export", "boat.dat", "-o", "-"});
        QCOMPARE(exported.status, 0);
        QVERIFY(exported.output.startsWith("{\n"));
        QByteArray edited = exported.output;
        // This works only if the exported text has an empty atis-mmsi written in exactly this way.
        // If the wording changed, replace would do nothing and the comparison with the expected
        // image below would fail.
        edited.replace("\"atis-mmsi\": \"\"", "\"atis-mmsi\": \"921123456\"");
        QCOMPARE(run({"import", "-", "-o", "copy.dat"}, edited).status, 0);
        TConfigImage expected = damagedImage();
        QVERIFY(
            !applyFieldValue(expected, QStringLiteral("atis-mmsi"), QStringLiteral("921123456")));
        // The damaged image has been through text and back, so equal bytes also prove that a
        // profile carries damaged values without loss.
        QCOMPARE(fileBytes(path(QStringLiteral("copy.dat"))), bytesOf(expected));

        // An image read from standard input and written to standard output.
        const Result image = run({"set", "-", "band=UK"}, bytesOf(damagedImage()));
        QCOMPARE(image.status, 0);
        QCOMPARE(image.output.size(), 97);
        QCOMPARE(run({"get", "-", "band"}, image.output).output, QByteArray("UK\n"));
        QCOMPARE(run({"import", "boat.json", "-o", "-"}).output, bytesOf(DefaultImage));
        // Checked last, after all the uses of the dash above: taken as a plain file name, it would
        // have left a file called - in the folder.
        QVERIFY(!QFile::exists(path(QStringLiteral("-"))));
    }

    // A failed write to standard output is a failure with its reason, for
    // every command that prints.
    void failedOutputIsFailure_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("show") << QStringList{"show", "boat.dat"};
        QTest::newRow("get") << QStringList{"get", "boat.dat", "mmsi"};
        QTest::newRow("export") << QStringList{"export", "boat.dat"};
        QTest::newRow("import -o -") << QStringList{"import", "boat.json", "-o", "-"};
        QTest::newRow("diff") << QStringList{"diff", "boat.dat", "boat.json"};
        QTest::newRow("send --dry-run") << QStringList{"send", "boat.dat", "--dry-run"};
        QTest::newRow("--help") << QStringList{"--help"};
        QTest::newRow("command --help") << QStringList{"set", "--help"};
    }
    void failedOutputIsFailure() {
        QFETCH(QStringList, arguments);
        // The console is told to fail with this reason, so the test needs no full disk. The
        // message is compared whole, which also rules out a second line on standard error.
        const Result got = run(arguments, {}, false, QStringLiteral("No space left on device"));
        QCOMPARE(got.error, QStringLiteral("veskal-cli: Cannot write to standard output: No space "
                                           "left on device\n"));
        // diff already uses 1 to say that the two files differ, so a script could not tell a
        // failed write from a difference. It reports the failure as 2, where the other commands
        // use 1.
        QCOMPARE(got.status, arguments.first() == QLatin1String("diff") ? 2 : 1);
    }

    // While a window holds a file, every command that would write it
    // refuses and writes nothing; those that only read it go on and say
    // that the window's unsaved edits are not in it.
    void openWindowStopsWrites_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("held");
        QTest::addColumn<bool>("writes");
        // The held column is a QString, yet a plain literal can be streamed into it, because Qt
        // Test stores a const char* as a QString. The arguments need the explicit QStringList to
        // match their column's type.
        QTest::newRow("set") << QStringList{"set", "boat.json", "band=UK"} << "boat.json" << true;
        // The held file comes second, so the unchanged contents also show that boat.dat, free to
        // be written, was left alone.
        QTest::newRow("set, second file")
            << QStringList{"set", "boat.dat", "boat.json", "band=UK"} << "boat.json" << true;
        // Here the held file is OUT and not FILE: what counts is the file that would be written,
        // wherever it stands in the arguments.
        QTest::newRow("set -o") << QStringList{"set", "boat.dat", "band=UK", "-o", "boat.json"}
                                << "boat.json" << true;
        QTest::newRow("import -o")
            << QStringList{"import", "boat.json", "-o", "boat.dat"} << "boat.dat" << true;
        QTest::newRow("export -o")
            << QStringList{"export", "boat.dat", "-o", "boat.json"} << "boat.json" << true;
        QTest::newRow("new --force")
            << QStringList{"new", "--force", "boat.dat"} << "boat.dat" << true;
        QTest::newRow("show") << QStringList{"show", "boat.dat"} << "boat.dat" << false;
        QTest::newRow("get") << QStringList{"get", "boat.dat", "mmsi"} << "boat.dat" << false;
        QTest::newRow("diff") << QStringList{"diff", "boat.json", "boat.dat"} << "boat.dat"
                              << false;
        QTest::newRow("export to standard output")
            << QStringList{"export", "boat.dat"} << "boat.dat" << false;
        QTest::newRow("send --dry-run")
            << QStringList{"send", "boat.dat", "-n"} << "boat.dat" << false;
    }
    void openWindowStopsWrites() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, held);
        QFETCH(bool, writes);
        const auto before = contents();
        // The lock lives until the end of the function and so covers the run. It is taken by the
        // same process that runs the command, which means that it has to conflict within one
        // process too.
        const SettingsLock window(held);
        // Had the test itself failed to get the lock, for example because another program holds
        // it, the results below would say nothing about a window opened by this test.
        QVERIFY(!window.heldElsewhere());
        QElapsedTimer clock;
        clock.start();
        const Result got = run(arguments);
        // A window's lock is refused at once, never waited for.
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        if (writes) {
            QCOMPARE(got.error, QStringLiteral("veskal-cli: %1 is open in a Veskal window: close "
                                               "it first\n")
                                    .arg(held));
            QCOMPARE(got.status, 1);
            QVERIFY(contents() == before);
        } else {
            QCOMPARE(got.error, QStringLiteral("veskal-cli: note: %1 is open in a Veskal window; "
                                               "its unsaved edits are not in the file\n")
                                    .arg(held));
            // boat.json and boat.dat differ, so 1 is diff's normal answer here and not a failure.
            // The note goes to standard error only, and the output must still be there.
            QCOMPARE(got.status, arguments.first() == QLatin1String("diff") ? 1 : 0);
            QVERIFY(!got.output.isEmpty());
        }
    }

    // Another command's lock is waited for: one let go within the wait
    // lets the write through; one held past it gives the command's reason,
    // not a window's.
    void anotherCommandIsWaitedFor() {
        // The lock sits in a unique_ptr so that it can be let go in the middle of the test, from
        // another thread. The default folder is spelled out only to reach the third argument,
        // which marks the holder as a command instead of a window.
        auto other = std::make_unique<SettingsLock>(path(QStringLiteral("boat.json")),
                                                    SettingsLock::defaultFolder(),
                                                    SettingsLock::Holder::Command);
        QVERIFY(!other->heldElsewhere());
        const auto before = contents();
        QElapsedTimer clock;
        clock.start();
        const Result refused = run({"set", "boat.json", "band=UK"});
        QCOMPARE(refused.error, QStringLiteral("veskal-cli: boat.json is being changed by another "
                                               "veskal-cli: try again once it has ended\n"));
        QCOMPARE(refused.status, 1);
        // The lower bound proves that the command waited before it gave up, where a window's lock
        // is refused within a second; the upper bound proves that the wait ends. Shortening the
        // wait below 1.5 seconds breaks this test.
        QVERIFY2(clock.elapsed() >= 1500 && clock.elapsed() < 5000,
                 qPrintable(QString::number(clock.elapsed())));
        QVERIFY(contents() == before);

        // The lock is released after 300 ms, well inside the wait of at least 1500 ms measured
        // above. The main thread does not touch other until join, so the two threads never use the
        // pointer at once.
        std::thread letGo([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            other.reset();
        });
        const Result waited = run({"set", "boat.json", "band=UK"});
        // join must come before the next QCOMPARE: a failed check returns from the function, and
        // destroying a std::thread that is still joinable ends the whole program.
        letGo.join();
        QCOMPARE(waited.error, QString());
        QCOMPARE(waited.status, 0);
        QVERIFY(fileBytes(path(QStringLiteral("boat.json"))).contains("\"UK\""));
    }

    // new writes the same settings in either form; a profile of them
    // imports to the image it wrote.
    void newWritesTheDefaultSettings() {
        // The form follows from the file name: .json gives a profile and .dat an image. The diff
        // across the two forms then returns 0, so it compares settings and not bytes.
        QCOMPARE(run({"new", "a.json"}).status, 0);
        QCOMPARE(run({"new", "a.dat"}).status, 0);
        QVERIFY(fileBytes(path(QStringLiteral("a.json"))).startsWith("{\n"));
        QCOMPARE(fileBytes(path(QStringLiteral("a.dat"))).size(), 97);
        QCOMPARE(run({"diff", "a.json", "a.dat"}).status, 0);
        QCOMPARE(run({"import", "a.json", "-o", "-"}).output,
                 fileBytes(path(QStringLiteral("a.dat"))));
        // boat.dat held the damaged image until now, so bytes equal to those of a.dat show that
        // --force replaces the old content completely and merges nothing from it.
        QCOMPARE(run({"new", "--force", "boat.dat"}).status, 0);
        QCOMPARE(fileBytes(path(QStringLiteral("boat.dat"))),
                 fileBytes(path(QStringLiteral("a.dat"))));
    }

    // Every writing command first removes what a killed earlier write of
    // its file left beside it (the program's own hidden temporary file),
    // and never a copy a person made under a name of their own.
    void writesRemoveOnlyTheirOwnTemporaryFiles() {
        // The names are near misses of the program's own. boat.json.AbCdEf has the six characters
        // but neither the leading dot nor the .veskal-saving ending, so a clean-up matching
        // loosely on the file name would delete it.
        const QStringList copies{"boat.json.backup", "boat.json.before", "boat.json.orig",
                                 "boat.json.AbCdEf", "a.json.backup",    "fleet/aurora.json.orig"};
        const QStringList fleetCopies{".sheet.csv.backup", "fleet/.veskal-fleet.sha256.orig"};
        for (const QString& name : copies + fleetCopies)
            writeFile(name, "a copy of the user's");
        // fleet's own too: the sheet's (a killed Save of the fleet window)
        // and the record's.
        QStringList temporaries;
        // The pattern is a dot, the name of the file being written, a dot, six characters and
        // .veskal-saving. The fleet record's own name begins with a dot, so its temporary file
        // begins with two.
        temporaries << QStringLiteral(".boat.json.AbC12f.veskal-saving")
                    << QStringLiteral("fleet/.aurora.json.x0X1y2.veskal-saving")
                    << QStringLiteral(".sheet.csv.Qw3rTy.veskal-saving")
                    << QStringLiteral("fleet/..veskal-fleet.sha256.a1B2c3.veskal-saving");
        for (const QString& name : temporaries)
            writeFile(name, "{ half");
        writeFile(QStringLiteral("sheet.csv"), "name,mmsi\naurora,211234560\n");
        // fleet before export: the base of a fleet holds no identity.
        const QList<QStringList> commands{{"set", "boat.json", "band=UK"},
                                          {"new", "--force", "boat.json"},
                                          {"fleet", "boat.json", "sheet.csv", "-o", "fleet"},
                                          {"export", "boat.dat", "-o", "boat.json"},
                                          {"import", "boat.json", "-o", "a.json"}};
        // The commands run one after another on the same files, and the checks come only after the
        // last one, so a user's copy has to outlive all five.
        for (const QStringList& command : commands)
            QVERIFY2(run(command).status == 0, qPrintable(command.join(' ')));
        for (const QString& name : copies + fleetCopies)
            QVERIFY2(fileBytes(path(name)) == "a copy of the user's", qPrintable(name));
        for (const QString& name : temporaries)
            QVERIFY2(!QFile::exists(path(name)), qPrintable(name));
    }

    // --dry-run prints the frame that goes on the line: 98 bytes, 16 a
    // line, the image as the window sends it, and its SHA-256.
    void dryRunPrintsTheFrame() {
        const Result got = run({"send", "boat.dat", "--dry-run"});
        QCOMPARE(got.status, 0);
        QStringList lines = QString::fromUtf8(got.output).split(QLatin1Char('\n'));
        // The 98 bytes make six full lines of 16 and one of 2. With the hash line and the empty
        // item after the last newline that gives 6 + 1 + 1 + 1 = 9.
        QCOMPARE(lines.size(), 9);
        QCOMPARE(lines.takeLast(), QString());
        const QString sha = lines.takeLast();
        QByteArray frame;
        for (int i = 0; i < lines.size(); ++i) {
            // Each byte takes two digits and a space, less the space at the end of the line: 16 *
            // 3 - 1 = 47 characters for a full line and 2 * 3 - 1 = 5 for the last.
            // QByteArray::fromHex skips the spaces.
            QCOMPARE(lines[i].size(), i < 6 ? 16 * 3 - 1 : 2 * 3 - 1);
            frame += QByteArray::fromHex(lines[i].toLatin1());
        }
        QCOMPARE(frame.size(), 98);
        // boat.dat is damaged, so the frame has to match the image as normalisedAtStart leaves it,
        // not the bytes in the file. Only the first 96 bytes are compared; the hash below is taken
        // over all 98.
        QCOMPARE(frame.left(96), bytesOf(normalisedAtStart(damagedImage())).left(96));
        QCOMPARE(sha, QStringLiteral("sha256: ") +
                          QString::fromLatin1(
                              QCryptographicHash::hash(frame, QCryptographicHash::Sha256).toHex()));
        // Several files: each frame under its file's name and MMSI.
        const Result two = run({"send", "boat.dat", "boat.json", "-n"});
        QCOMPARE(two.status, 0);
        // The first file's part must be its header followed by exactly what the single run
        // printed, hash line included. No terminal and no --yes are given, so a dry run of several
        // files does not need them.
        QVERIFY(two.output.startsWith("boat.dat (MMSI 21AB345615):\n" + got.output));
        QVERIFY(two.output.contains("\nboat.json (MMSI unset):\n"));
    }

    // fleet: a profile a row, the base under the row's values; a sheet as
    // spreadsheets write it (byte-order mark, CRLF, quoted cells); run
    // again after a change to the base, only the profiles it changes are
    // written, and a vessel's own values stay.
    void fleetMakesAProfileARow() {
        QCOMPARE(run({"set", "boat.json", "channel.7=156000", "-o", "base.json"}).status, 0);
        // The header mixes capitals with small letters, the notes hold doubled quotes and a line
        // break inside quotes, and an empty line stands between the rows. None of these may add a
        // vessel, lose a column or shift a cell.
        writeFile(QStringLiteral("vessels.csv"),
                  "\xef\xbb\xbfName,MMSI,atis-mmsi,channel.7,notes\r\n"
                  "aurora,211234560,,157000,\"Skipper: Ann, \"\"A\"\"\r\nsecond line\"\r\n"
                  "\r\n"
                  "boreas,211234570,921234560,,\r\n");
        writeFile(QStringLiteral("fleet/old.json"), writeProfile(DefaultImage));
        Result got = run({"fleet", "base.json", "vessels.csv", "-o", "fleet"});
        QCOMPARE(got.error, QString());
        QCOMPARE(got.status, 0);
        // old.json has no row in the sheet. fleet mentions it but neither deletes it nor counts it
        // among the profiles written.
        QVERIFY2(got.output.startsWith("2 written, 0 unchanged; no row for old.json (kept"),
                 got.output);
        // aurora's empty atis-mmsi cell leaves the field unset, while her own 157000 wins over the
        // 156000 of the base. The line break inside her notes is printed as escapes, so each key
        // keeps to one line.
        QCOMPARE(
            run({"get", "fleet/aurora.json", "name", "notes", "mmsi", "atis-mmsi", "channel.7"})
                .output,
            QByteArray("aurora\nSkipper: Ann, \"A\"\\r\\nsecond line\n211234560\n\n157000\n"));
        QCOMPARE(run({"get", "fleet/boreas.json", "name", "mmsi", "atis-mmsi", "channel.7"}).output,
                 QByteArray("boreas\n211234570\n921234560\n156000\n"));
        QVERIFY(QFile::exists(path(QStringLiteral("fleet/old.json"))));

        // The base changes channel 7, which aurora sets itself.
        QCOMPARE(run({"set", "base.json", "channel.7=156025"}).status, 0);
        const QByteArray aurora = fileBytes(path(QStringLiteral("fleet/aurora.json")));
        got = run({"fleet", "base.json", "vessels.csv", "-o", "fleet"});
        QVERIFY2(got.output.startsWith("1 written, 1 unchanged; no row for old.json (kept"),
                 got.output);
        QCOMPARE(fileBytes(path(QStringLiteral("fleet/aurora.json"))), aurora);
        QCOMPARE(run({"get", "fleet/boreas.json", "channel.7"}).output, QByteArray("156025\n"));

        // Semicolons, as spreadsheets write them where the comma is the
        // decimal mark; a new folder is made.
        writeFile(QStringLiteral("semi.csv"), "name;power.3;band;mmsi\nzephyr;Low;uk;211234580\n");
        QCOMPARE(run({"fleet", "base.json", "semi.csv", "-o", "new/fleet"}).output,
                 QByteArray("1 written, 0 unchanged\n"));
        QCOMPARE(run({"get", "new/fleet/zephyr.json", "power.3", "band"}).output,
                 QByteArray("Low\nUK\n"));

        // An 8-bit sheet in the code page named, with no other word.
        writeFile(QStringLiteral("cp1252.csv"), "name,notes,mmsi\nb\xf8lgen,\x80 5,211234590\n");
        got = run({"fleet", "base.json", "cp1252.csv", "-o", "cp", "--encoding", "windows-1252"});
        QCOMPARE(got.error, QString());
        QCOMPARE(got.output, QByteArray("1 written, 0 unchanged\n"));
        QCOMPARE(run({"get", "cp/bølgen.json", "notes"}).output, QByteArray("€ 5\n"));
    }

    // An MMSI's kind and flag: show names them; set and fleet warn of one
    // no ship's radio should carry, and write it all the same.
    void identitiesAreNamedAndWarnedOf() {
        Result got = run({"set", "boat.json", "mmsi=211234560"});
        QCOMPARE(got.error, QString());
        QVERIFY(run({"show", "boat.json"})
                    .output.startsWith("mmsi             211234560 (ship station, Germany)\n"));
        // The leading 00 marks a coast station's number. It draws a warning, but the status stays
        // 0 and the value is written, so a script must read standard error to notice.
        got = run({"set", "boat.json", "mmsi=002111234"});
        QCOMPARE(got.status, 0);
        QCOMPARE(got.error, QStringLiteral("veskal-cli: warning: boat.json: 002111234 is not a "
                                           "ship station's MMSI (its form is that of: coast "
                                           "station); check the digits\n"));
        QCOMPARE(run({"get", "boat.json", "mmsi"}).output, QByteArray("002111234\n"));

        writeFile(QStringLiteral("sheet.csv"),
                  "name,MMSI,owner phone,Remarks\na,200123456,555,\nb,211234570,,\nc,,,\n");
        // boat.json was given an MMSI above and the base of a fleet must hold no identity, so a
        // fresh profile serves as the base.
        QCOMPARE(run({"new", "new.json"}).status, 0);
        got = run({"fleet", "new.json", "sheet.csv", "-o", "fleet"});
        QCOMPARE(got.status, 0);
        // The whole text is compared, which fixes the order too: the note on the header first,
        // then the warnings by line. Vessel b, with a normal number, must not appear.
        QCOMPARE(got.error,
                 QStringLiteral("veskal-cli: note: sheet.csv: \"owner phone\", \"Remarks\" are no "
                                "key of a profile, ignored\n"
                                "veskal-cli: warning: sheet.csv, line 2, column \"MMSI\": "
                                "200123456 has the MID 200, which is allocated to no country; "
                                "check the digits\n"
                                "veskal-cli: warning: sheet.csv, line 4, column \"MMSI\": c has no "
                                "MMSI: a round of several radios refuses a profile without one\n"));
        QCOMPARE(got.output, QByteArray("3 written, 0 unchanged\n"));
    }

    // Every row is checked before anything is written: a bad sheet names
    // itself, the line and the column, and leaves the folder as it was.
    void fleetRefusesABadSheet_data() {
        QTest::addColumn<QByteArray>("sheet");
        QTest::addColumn<QString>("error");
        const auto row = [](const char* name, const QByteArray& sheet, const QString& error) {
            QTest::newRow(name) << sheet << error;
        };
        // The literal is split because a hex escape in C++ takes all the hex digits that follow,
        // and the letter b is one of them. The header line is 11 bytes long, so b is at offset 11
        // and the bad byte at 12.
        row("not UTF-8",
            "name,notes\nb\xe9"
            "b\xe9,x\n",
            "sheet.csv, line 2: the sheet is not UTF-8 text (the byte 0xE9 at offset 12 of the "
            "file, on this line, is not UTF-8)");
        row("no name column", "mmsi\n211234560\n",
            "sheet.csv, line 1: the header has no \"name\" column");
        row("unknown column", "name,chanel.7\na,157000\n",
            "sheet.csv, line 1, column \"chanel.7\": no such key");
        row("a column twice", "name,mmsi,MMSI\na,,\n",
            "sheet.csv, line 1, column \"MMSI\": the column is there twice");
        // The first two rows are valid, so a run that wrote each row as it read it would leave
        // profiles behind. The third value, 170000, lies above the upper limit of 163025.
        row("a bad cell after good rows", "name,channel.7\na,157000\nb,157000\nc,170000\n",
            "sheet.csv, line 4, column \"channel.7\": \"170000\": a private channel's frequency "
            "is from 155075 to 163025 kHz");
        row("a bad power", "name,power.2\na,Medium\n",
            "sheet.csv, line 2, column \"power.2\": \"Medium\": must be \"Low\" or \"High\"");
        row("unset where nothing unsets", "name,band\na,unset\n",
            "sheet.csv, line 2, column \"band\": \"unset\": must be one of");
        row("a carriage return in a cell is shown escaped", "name,mmsi\na,\"2112\r\"\n",
            "sheet.csv, line 2, column \"mmsi\": \"2112\\r\": ");
        row("a name twice", "name\nAurora\nboreas\naurora\n",
            "sheet.csv, line 4, column \"name\": \"aurora\" is the name of line 2 too");
        row("no name", "name,mmsi\n,211234560\n",
            "sheet.csv, line 2, column \"name\": a vessel needs a name");
        row("a separator in a name", "name\nfleet/a\n",
            "sheet.csv, line 2, column \"name\": a name cannot hold /");
        // The sheet holds two dots, one backslash and an a. The separator is reported, not the
        // leading dot, and on each platform alike, though only Windows treats a backslash as one.
        row("a backslash in a name", "name\n..\\a\n",
            "sheet.csv, line 2, column \"name\": a name cannot hold /");
        // Names that would look like other names as file names.
        row("a byte-order mark at the start of a middle line", "name\nv01\n\xef\xbb\xbfv02\n",
            "sheet.csv, line 3, column \"name\": the name holds U+FEFF, a byte-order mark");
        row("a zero-width space",
            "name\nv\xe2\x80\x8b"
            "01\n",
            "sheet.csv, line 2, column \"name\": the name holds U+200B, a character that does "
            "not show");
        row("a right-to-left override", "name\nv01\xe2\x80\xaegpj.exe\n",
            "sheet.csv, line 2, column \"name\": the name holds U+202E, a character that does "
            "not show");
        row("the replacement character",
            "name\nv\xef\xbf\xbd"
            "01\n",
            "sheet.csv, line 2, column \"name\": the name holds U+FFFD, the mark left where "
            "text could not be read");
        row("a control character beyond ASCII",
            "name\nv\xc2\x85"
            "01\n",
            "sheet.csv, line 2, column \"name\": the name holds U+0085, a control character");
        // The two bytes before the split are valid UTF-8, so the sheet decodes without error and
        // only the question marks betray the lost letters. The message therefore explains the
        // likely cause as well as the forbidden character.
        row("letters an 8-bit save made \"?\"",
            "name\n?\xc3\xb3"
            "d?\n",
            "sheet.csv, line 2, column \"name\": a name cannot hold \"?\", since it is the "
            "profile's file name. Where the name had a letter such as \u0141, \u017A or \u03A9 "
            "there, the sheet was saved in a code page that lacks these letters: save it again "
            "as \"CSV UTF-8\"");
        row("a UTF-8 letter cut off at the sheet's end", "name\nv01\n\xc3",
            "sheet.csv, line 3: the sheet is not UTF-8 text (the byte 0xC3 at offset 9 of the "
            "file, on this line, is not UTF-8)");
        row("..", "name\n..\n",
            "sheet.csv, line 2, column \"name\": a name cannot begin with \".\"");
        row("a reserved Windows name", "name\nCom1\n",
            "sheet.csv, line 2, column \"name\": \"Com1\" is a name Windows keeps for a device");
        row("too many cells", "name,mmsi\na,211234560,x\n",
            "sheet.csv, line 2: the row has 3 cells, the header 2");
        // The line reported is the one where the quote opens. An open quote swallows everything
        // after it, so the place where reading stops would not help in a long sheet.
        row("a quote not closed", "name,notes\na,\"open\n",
            "sheet.csv, line 2: a quote is not closed");
        row("empty", "", "sheet.csv, line 1: the sheet is empty");
    }
    void fleetRefusesABadSheet() {
        QFETCH(QByteArray, sheet);
        QFETCH(QString, error);
        writeFile(QStringLiteral("sheet.csv"), sheet);
        // Several of the bad rows use the vessel name a, so a write made too early would hit this
        // profile and show in the comparison of contents.
        writeFile(QStringLiteral("fleet/a.json"), writeProfile(DefaultImage));
        const auto before = contents();
        const Result got = run({"fleet", "boat.json", "sheet.csv", "-o", "fleet"});
        QVERIFY2(got.error.startsWith(QStringLiteral("veskal-cli: ") + error),
                 qPrintable(got.error));
        QCOMPARE(got.error.count(QLatin1Char('\n')), 1);
        QCOMPARE(got.status, 1);
        QCOMPARE(got.output, QByteArray());
        QVERIFY(contents() == before);
    }

    // A profile of the fleet open in a window stops the whole run.
    void fleetStopsAtAnOpenWindow() {
        writeFile(QStringLiteral("sheet.csv"), "name,mmsi\na,211234560\nb,211234570\n");
        // b.json does not exist yet: the lock goes by the path, so a window can hold a file before
        // anything is saved there. The lock must stay in scope until the run is over.
        const SettingsLock window(path(QStringLiteral("fleet/b.json")));
        const Result got = run({"fleet", "boat.json", "sheet.csv", "-o", "fleet"});
        QCOMPARE(got.status, 1);
        // Only the end is compared, which leaves open how the command writes the path of the
        // folder in front of the file name.
        QVERIFY2(got.error.endsWith(
                     QStringLiteral("b.json is open in a Veskal window: close it first\n")),
                 qPrintable(got.error));
        QVERIFY(QDir(path(QStringLiteral("fleet"))).isEmpty());
    }

    // A run that fails on a file it cannot write leaves the folder as it
    // was: no profile replaced, none made, no temporary file left, and no
    // record (b.json, made by nobody knows whom, needs --force).
    void failedFleetLeavesTheFolderAsItWas() {
        writeFile(QStringLiteral("sheet.csv"),
                  "name,mmsi\na,211234560\nb,211234570\nc,211234580\n");
        writeFile(QStringLiteral("fleet/b.json"), writeProfile(DefaultImage));
        // A folder takes the place where c.json should go, and a file cannot replace it, even with
        // --force. Its row is the last of three, so the failure falls after a new profile and a
        // replaced one have had their turn.
        QVERIFY(QDir(path(QStringLiteral("fleet"))).mkdir(QStringLiteral("c.json")));
        const auto before = contents();
        // Without --force the existing b.json would stop the run first, and the failure at c.json
        // would never be tested.
        const Result got = run({"fleet", "boat.json", "sheet.csv", "-o", "fleet", "--force"});
        QCOMPARE(got.status, 1);
        QVERIFY2(got.error.contains(QStringLiteral("c.json")), qPrintable(got.error));
        QVERIFY(contents() == before);
        // QDir::Hidden brings in names with a leading dot, so a temporary file or a fleet record
        // left behind would show up here. The folder c.json must still be there as well.
        QCOMPARE(QDir(path(QStringLiteral("fleet")))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
                 (QStringList{"b.json", "c.json"}));
    }

    // The program's --help and the manual made from it: every command with
    // every option, every key, the exit statuses, examples and files; each
    // command's own --help its options.
    void helpNamesEverything() {
        const Result help = run({"--help"});
        QCOMPARE(help.status, 0);
        const QString text = QString::fromUtf8(help.output);
        for (const auto& command : cli::commands()) {
            QVERIFY2(text.contains(QStringLiteral("\n  ") + command->name),
                     qPrintable(command->name));
            const QString own = QString::fromUtf8(run({command->name, "--help"}).output);
            QVERIFY(own.startsWith(QStringLiteral("Usage: veskal-cli ") + command->name));
            for (const cli::OptionSpec& option : command->options) {
                // An option may have several names, as -n and --dry-run; the last in the list is
                // taken to be the long one. Listing the long name first would make this look for
                // the wrong text.
                const QString name = QStringLiteral("--") + option.names.last();
                QVERIFY2(text.contains(name), qPrintable(name));
                QVERIFY2(own.contains(name), qPrintable(name));
            }
        }
        for (const ProfileField& field : profileFields()) {
            // Keys that belong to an entry appear once in the help, with N for the number: section
            // keeps what stands before the dot, so channel.5 is looked up as channel.N. Other
            // keys, marked by a negative entry, must appear as they are.
            const QString key =
                field.entry < 0 ? field.key
                                : field.key.section(QLatin1Char('.'), 0, 0) + QStringLiteral(".N");
            QVERIFY2(text.contains(QStringLiteral("\n  ") + key), qPrintable(key));
            // Only fields with a fixed list of words have names; for the others the pointer is
            // null and must not be followed.
            if (field.names)
                for (const QString& value : *field.names)
                    QVERIFY2(
                        text.simplified().contains(QLatin1Char('"') + value + QLatin1Char('"')),
                        qPrintable(value));
        }
        for (const char* section : {"\nExit status:\n", "\nExamples:\n", "\nFiles:\n"})
            QVERIFY2(text.contains(QLatin1String(section)), section);
        const QString version = QString::fromUtf8(run({"--version"}).output);
        // The preprocessor puts the version into the literal, so VESKAL_VERSION must be defined as
        // a quoted string when this test is built.
        QVERIFY(version.startsWith(QStringLiteral("veskal-cli " VESKAL_VERSION "\n")));
        QVERIFY(version.contains(QStringLiteral("License GPL-3.0-or-later")));
    }
};

QTEST_GUILESS_MAIN(TestCliCommands)
#include "test_cli_commands.moc"
