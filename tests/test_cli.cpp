// SPDX-License-Identifier: GPL-3.0-or-later
// veskal-cli run as its users run it: a process of its own with no display,
// as an ordinary user (nobody, where the tests run as root), on real files
// in a folder of its own; send against a pseudo-terminal, its frame and
// compared with that of the window for the same file.

#include "fleet_record.h"
#include "form_driver.h"
#include "headless_process.h"
#include "port_list.h"
#include "profile.h"
#include "profile_fields.h"
#include "pty_peer.h"
#include "serial_link.h"
#include "test_files.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <utility>

namespace {
// The numeric uid and gid that the program gets when the tests run as root. The same number goes
// to chown here and to setpriv for the process, so the files a test prepares belong to the user
// who then opens them.
constexpr uid_t Nobody = 65534;

// One finished process as the tests compare it. Output stays raw bytes because export can print a
// whole file that must match byte for byte, while error is decoded to text, since the tests only
// read messages there.
struct Run {
    int status = -1;
    QByteArray output;
    QString error;
};

// The odd start-up case: band 12, private channel 5, mode 2, both options
// on, power 07 in entries 0-4 and 09 beyond; a damaged MMSI, an unset
// channel 2 and a damaged channel 7.
QByteArray damagedImage() {
    // Starts from the default image, so each field not set below keeps a valid value and a test
    // can tell damage from default. The band number 12 reads as FINLAND in the diff that
    // filesKeepTheirBytesAndForms expects.
    TConfigImage image = DefaultImage;
    image[offs::BandSelect] = 12;
    image[offs::PrivateChannel] = 5;
    image[offs::OptionFlags] = 0x03;
    image[offs::DscAtisMode] = 2;
    for (int e = 0; e < offs::EntryCount; ++e)
        image[entryOffset(e) + offs::EntryPower] = e < 5 ? 7 : 9;
    // Half-bytes above 9 are no decimal digits. These five bytes are expected back as the text
    // 21AB345615, where F has become 15; that is ten characters, so the window and show keep the
    // last nine, 1AB345615.
    const QByteArray mmsi = QByteArray::fromHex("21AB3456F0");
    std::copy(mmsi.begin(), mmsi.end(), image.begin() + offs::MMSI);
    // An AA in the first byte is enough to make channel 2 unset: diff later expects its old value
    // as an empty text, although the other bytes of the entry are still the default ones.
    image[entryOffset(1)] = 0xAA;
    // Channel 7 is 155225 by default, stored as 15 52 25. With the first byte 1C it reads 1, 12,
    // 52, 25, which joins to 1125225; the last six characters, 125225, are what show must print.
    image[entryOffset(6)] = 0x1C;
    // Index 96 is the last of the 97 bytes. A value of its own there proves that export and import
    // carry the image to its very end, as the whole image is compared after the round trip.
    image[96] = 0x5A;
    return bytesOf(image);
}

// The seed is fixed, so each call and each test run gives the same 97 bytes. A failure can be
// repeated, and the two rows that use this image, one as a file and one as a profile, test the
// same content.
QByteArray randomImage() {
    QRandomGenerator random(13);
    QByteArray bytes(97, 0);
    for (char& byte : bytes)
        byte = static_cast<char>(random.bounded(256));
    return bytes;
}

// Goes through the item index to the caption the user sees, so tests compare texts and not
// numbers. The button is dereferenced, so the group must have a choice made, as it has once the
// form has loaded a file.
QString boxText(const RadioGroup* group) {
    return group->button(group->itemIndex())->text();
}
} // namespace

// Each test works in a temporary folder that init() fills and cleanup() removes, so no test sees
// what another one wrote. The program runs with that folder as its working directory, which is why
// arguments name files relatively, while the test itself reaches the same files through path().
class TestCli : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> folder;

    // Gives the full name for use in the test process, whose own working directory is not this
    // folder. Arguments to run() need no such step.
    QString path(const QString& name) const { return folder->filePath(name); }

    // A file of the folder, which the user the program runs as owns.
    void writeFile(const QString& name, const QByteArray& bytes) const {
        // Written first and handed over second: a file made by root would stay root's, and the
        // program as nobody could not change it. A failing QCOMPARE in a helper returns from the
        // helper only, so the test is marked failed but its next line still runs.
        writeFileBytes(path(name), bytes);
        if (geteuid() == 0)
            QCOMPARE(::chown(QFile::encodeName(path(name)).constData(), Nobody, Nobody), 0);
    }

    // Every file of the folder with its bytes.
    std::map<QString, QByteArray> contents() const { return filesIn(folder->path()); }

    // As nobody where the tests run as root: a user with no rights of its own.
    Run run(const QStringList& arguments, const QString& standardInput = {}) const {
        // setpriv switches user and group and then becomes the program. Clearing the supplementary
        // groups matters, since the process would otherwise keep root's, and setpriv wants to be
        // told about them when it sets a group. As root, permission checks would not apply and
        // refusals could not be tested.
        const QStringList asNobody{QStringLiteral("--reuid=%1").arg(Nobody),
                                   QStringLiteral("--regid=%1").arg(Nobody),
                                   QStringLiteral("--clear-groups"), QStringLiteral(VESKAL_CLI)};
        const ProcessRun got =
            geteuid() == 0 ? runWithoutDisplay(QStringLiteral("setpriv"), asNobody + arguments,
                                               folder->path(), standardInput)
                           : runWithoutDisplay(QStringLiteral(VESKAL_CLI), arguments,
                                               folder->path(), standardInput);
        return {got.status, got.output, QString::fromLocal8Bit(got.error)};
    }

    // The program and arguments run() uses, for a process started by hand.
    std::pair<QString, QStringList> command(const QStringList& arguments) const {
        // Must stay in step with run(), which waits for its process to end.
        // twoCommandsOnOneFileBothWrite() needs two processes alive at once, so it takes the
        // program and its arguments from here and starts them itself.
        if (geteuid() != 0)
            return {QStringLiteral(VESKAL_CLI), arguments};
        return {QStringLiteral("setpriv"),
                QStringList{QStringLiteral("--reuid=%1").arg(Nobody),
                            QStringLiteral("--regid=%1").arg(Nobody),
                            QStringLiteral("--clear-groups"), QStringLiteral(VESKAL_CLI)} +
                    arguments};
    }

    // Does not fail the test by itself: on a status other than 0 it only prints the program's
    // message, so that the reason stands in the log beside the comparison that fails in the
    // caller.
    Run runOk(const QStringList& arguments) const {
        const Run got = run(arguments);
        if (got.status != 0)
            qWarning("%s", qPrintable(got.error));
        return got;
    }

private slots:
    // Qt Test calls this before each test function and again before each data row, so every row
    // starts with these two files and nothing else.
    void init() {
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
        // QTemporaryDir makes a folder that only its owner may enter. Without the change of owner,
        // nobody could neither read the files in it nor create new ones.
        if (geteuid() == 0)
            QCOMPARE(::chown(QFile::encodeName(folder->path()).constData(), Nobody, Nobody), 0);
        // The two forms differ in content too: the image is the damaged one, the profile the
        // default one. Tests that need valid values to start from, such as those of fleet, use
        // boat.json.
        writeFile(QStringLiteral("boat.dat"), damagedImage());
        writeFile(QStringLiteral("boat.json"), writeProfile(DefaultImage));
    }
    // Destroying the QTemporaryDir deletes the folder with all that the test left in it.
    void cleanup() { folder.reset(); }

    // Two commands on one file at the same moment: the one that meets the
    // other's lock waits for it, and both write, round after round.
    void twoCommandsOnOneFileBothWrite() {
        // One round may pass without the two processes ever meeting, as their timing is up to the
        // system. Ten rounds give the lock more chances to be contested.
        for (int round = 0; round < 10; ++round) {
            QProcess first, second;
            const auto [program, uk] = command({"set", "boat.json", "band=UK"});
            const auto [same, holland] = command({"set", "boat.json", "band=HOLLAND"});
            // The working directory has to be set before start(), because the process takes it
            // over when it begins; boat.json is found only from there.
            for (QProcess* process : {&first, &second})
                process->setWorkingDirectory(folder->path());
            first.start(program, uk);
            second.start(same, holland);
            // The wait for the first process does not hold up the second, as both already run.
            // Each may take up to ten seconds, so a command that never got the lock fails here.
            // Which band remains in the file is not checked, for either order is right.
            for (QProcess* process : {&first, &second}) {
                QVERIFY(process->waitForFinished(10000));
                // The exit code means something only after a normal exit, so a crash is ruled out
                // first.
                QVERIFY2(process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0,
                         process->readAllStandardError().constData());
                QCOMPARE(process->readAllStandardError(), QByteArray());
            }
        }
    }

    // A bad value, a bad profile or a bad command line: the message, the
    // status, and not one byte written anywhere.
    void refusalsWriteNothing_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("badProfile"); // written to bad.json when given
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error"); // the start of standard error
        const QString help = QStringLiteral(" See veskal-cli set --help.\n");
        // The lambda takes its arguments in the order that reads best in the rows, with the
        // profile last and optional. The stream has to follow the order of the addColumn() calls
        // instead, so a new column needs a change in both places.
        const auto row = [](const char* name, const QStringList& arguments, int status,
                            const QString& error, const QByteArray& badProfile = {}) {
            QTest::newRow(name) << arguments << badProfile << status << error;
        };
        // The status tells two kinds of refusal apart: 1 when a value or a file is at fault, 2
        // when the command line itself cannot be understood. The messages that end with a hint to
        // --help go with status 2.
        row("identity with a letter", {"set", "boat.dat", "mmsi=21123456x"}, 1,
            "veskal-cli: boat.dat: mmsi=21123456x: Please input 9 Digit or \"---------\"!\n");
        row("identity too short", {"set", "boat.json", "atis-mmsi=9211"}, 1,
            "veskal-cli: boat.json: atis-mmsi=9211: Please input 9 Digit or \"---------\"!\n");
        row("frequency out of range", {"set", "boat.json", "channel.3=170000"}, 1,
            "veskal-cli: boat.json: channel.3=170000: Frequence must be in the range of "
            "155075kHz to 163025kHz!\n");
        // This value lies within the range, so only the step can refuse it: channels start at
        // 155075, the next one is 155100, and 155090 falls between them.
        row("frequency off the 25 kHz step", {"set", "boat.dat", "channel.20=155090"}, 1,
            "veskal-cli: boat.dat: channel.20=155090: Frequence data Error!\n");
        row("frequency incomplete", {"set", "boat.dat", "channel.1=1550"}, 1,
            "veskal-cli: boat.dat: channel.1=1550: Please input 6 Digit or \"------\"!\n");
        // The expected text stops after two bands, as only the start of the message is compared.
        // The list can grow at its end without breaking this row.
        row("band not in the list", {"set", "boat.dat", "band=MARS"}, 1,
            "veskal-cli: boat.dat: band=MARS: must be one of \"INT\", \"HOLLAND\"");
        row("power word", {"set", "boat.dat", "power.3=Medium"}, 1,
            "veskal-cli: boat.dat: power.3=Medium: must be \"Low\" or \"High\"\n");
        // Entries run from 1 to 20, so this is the first number past the end. The frequency is one
        // that channel 2 accepts elsewhere, which leaves the key as the only reason to refuse.
        row("channel 21", {"set", "boat.dat", "channel.21=156025"}, 1,
            "veskal-cli: boat.dat: channel.21=156025: no such key");
        // The band change is valid and comes first. That boat.dat must still be unchanged shows
        // that all changes are checked before any is written.
        row("a good change before a bad one", {"set", "boat.dat", "band=UK", "mmsi=1x"}, 1,
            "veskal-cli: boat.dat: mmsi=1x: ");
        // Here the output would be a new file, so the check of the folder shows that new.json is
        // not created, not even empty.
        row("a bad change with -o", {"set", "boat.dat", "mode=OFF", "-o", "new.json"}, 1,
            "veskal-cli: boat.dat: mode=OFF: must be one of");
        row("no equals sign", {"set", "boat.dat", "band"}, 2,
            "veskal-cli: Expected KEY=VALUE, got 'band'." + help);
        row("no change", {"set", "boat.dat"}, 2,
            "veskal-cli: Missing arguments: set FILE... KEY=VALUE... [-o OUT]." + help);
        // The colon is missing after the band key on the third line, and the message has to give
        // that line.
        row("profile syntax error", {"import", "bad.json", "-o", "new.dat"}, 1,
            "veskal-cli: File \"bad.json\", line 3",
            "{\n  \"mmsi\": \"211234560\",\n  \"band\" 3\n}");
        QByteArray unknownKey = writeProfile(DefaultImage);
        unknownKey.replace("\"band\"", "\"colour\": \"red\",\n    \"band\"");
        row("unknown key", {"show", "bad.json"}, 1,
            "veskal-cli: File \"bad.json\", line 6, key \"colour\": is not a key", unknownKey);
        QByteArray wrongKind = writeProfile(DefaultImage);
        wrongKind.replace("\"band\": \"INT\"", "\"band\": 3");
        row("value of the wrong kind", {"set", "bad.json", "band=UK"}, 1,
            "veskal-cli: File \"bad.json\", line 6, key \"band\": must be a string\n", wrongKind);
        QByteArray missingKey = writeProfile(DefaultImage);
        missingKey.replace("    \"mode\": \"NO DSC AND ATIS\",\n", "");
        row("missing key", {"export", "bad.json"}, 1, "veskal-cli: File \"bad.json\"",
            missingKey.replace("\"mode\": \"NO DSC AND ATIS\",\n", ""));
        row("import of an image", {"import", "boat.dat", "-o", "new.dat"}, 1,
            "veskal-cli: \"boat.dat\" is no text profile: it does not begin with \"{\"\n");
        row("import without -o", {"import", "boat.json"}, 2,
            "veskal-cli: Missing option '--output'. See veskal-cli import --help.\n");
        row("export of a missing file", {"export", "none.dat"}, 1,
            "veskal-cli: Cannot open file \"none.dat\". There is no such file\n");
        // The folder "no" does not exist and must not be made on the way; the failure is one of
        // the output file, hence status 1.
        row("export into a missing folder", {"export", "boat.dat", "-o", "no/new.json"}, 1,
            "veskal-cli: Cannot create file \"no/new.json\".");
        // diff ends with 1 when two files differ, so a file it cannot read has to give 2, unlike
        // the other commands. The next row checks the same for a profile that exists but is wrong.
        row("diff with a missing file", {"diff", "boat.dat", "none.dat"}, 2,
            "veskal-cli: Cannot open file \"none.dat\".");
        row("diff with a bad profile", {"diff", "bad.json", "boat.dat"}, 2,
            "veskal-cli: File \"bad.json\", line 6, key \"band\": must be a string\n", wrongKind);
        row("unknown command", {"frobnicate"}, 2,
            "veskal-cli: Unknown command 'frobnicate'. See veskal-cli --help.\n");
        row("no command", {}, 2, "veskal-cli: Missing command. See veskal-cli --help.\n");
        row("unknown option", {"show", "--bogus", "boat.dat"}, 2,
            "veskal-cli: Unknown option 'bogus'. See veskal-cli show --help.\n");
        row("send without a port", {"send", "boat.dat"}, 2,
            "veskal-cli: Missing option '--port'. See veskal-cli send --help.\n");
        // The command line is complete and the file is good, so a device that cannot be opened
        // gives 1, not 2. The name is repeated as it was typed.
        row("send to a missing device", {"send", "boat.dat", "--port", "ttyNone"}, 1,
            "veskal-cli: ttyNone: No such file or directory. ");
    }
    void refusalsWriteNothing() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, badProfile);
        QFETCH(int, status);
        QFETCH(QString, error);
        // An empty column means that the row needs no bad.json. The file has to be written before
        // the folder is recorded below, or it would itself count as a change.
        if (!badProfile.isEmpty())
            writeFile(QStringLiteral("bad.json"), badProfile);
        const auto before = contents();
        const Run got = run(arguments);
        QVERIFY2(got.error.startsWith(error), qPrintable(got.error));
        // Exactly one line break means one message: a second complaint, or a stray warning from a
        // library, fails the row even if the start of the text is right.
        QCOMPARE(got.error.count(QLatin1Char('\n')), 1);
        QCOMPARE(got.status, status);
        QCOMPARE(got.output, QByteArray());
        // The maps hold names and bytes, so a file added, lost or altered is noticed alike, and so
        // is a temporary file left behind.
        QVERIFY(contents() == before);
    }

    // fleet refuses, writing nothing, a sheet that would give two radios
    // one identity, a base that would give every vessel its own, a row
    // that would overwrite the base, and a device as the sheet.
    void fleetRefusesWhatWouldHarmARadio_data() {
        QTest::addColumn<QByteArray>("sheet");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        // The sheet is always the third argument, at index 2, and the test function relies on that
        // place to know which file to write.
        const QStringList fleet{"fleet", "boat.json", "sheet.csv", "-o", "fleet"};
        QTest::newRow("one MMSI twice")
            << QByteArray("name,mmsi\naurora,211234560\nboreas,211234570\ncirrus,211234560\n")
            << fleet
            << QStringLiteral("veskal-cli: sheet.csv, line 4, column \"mmsi\": \"211234560\": "
                              "line 2 (aurora) has this MMSI too");
        // The two MMSIs differ, so only the second identity can be at fault. The message repeats
        // the column name with the capitals used in the sheet.
        QTest::newRow("one ATIS identity twice")
            << QByteArray("name,mmsi,ATIS-MMSI\naurora,211234560,921234560\n"
                          "boreas,211234570,921234560\n")
            << fleet
            << QStringLiteral("veskal-cli: sheet.csv, line 3, column \"ATIS-MMSI\": "
                              "\"921234560\": line 2 (aurora) has this ATIS identity too");
        // The base here is base.json, which the test function writes with an MMSI; the other rows
        // use boat.json, whose identity is empty.
        QTest::newRow("a base with an identity")
            << QByteArray("name,mmsi\naurora,211234560\n")
            << QStringList{"fleet", "base.json", "sheet.csv", "-o", "fleet"}
            << QStringLiteral("veskal-cli: base.json holds the MMSI 211000000, but the base is "
                              "shared by every vessel");
        // With the current folder as output, the vessel boat would be written to boat.json, which
        // is the base. The check has to work on the resulting file name, since neither the name
        // nor the folder is wrong alone.
        QTest::newRow("a row whose profile is the base")
            << QByteArray("name,mmsi\nboat,211234560\n")
            << QStringList{"fleet", "boat.json", "sheet.csv", "-o", "."}
            << QStringLiteral("veskal-cli: sheet.csv, line 2, column \"name\": \"boat\": its "
                              "profile would be boat.json, the base every vessel is made from");
        // The sheet carries the ending .json only so that a vessel called sheet meets it; its
        // content is comma-separated text as in the other rows.
        QTest::newRow("a row whose profile is the sheet")
            << QByteArray("name,mmsi\nsheet,211234560\n")
            << QStringList{"fleet", "boat.json", "sheet.json", "-o", "."}
            << QStringLiteral("veskal-cli: sheet.json, line 2, column \"name\": \"sheet\": its "
                              "profile would be sheet.json, the sheet itself");
        // The test gives /dev/zero as standard input, which never ends. Only a limit on the amount
        // read lets the program stop and answer; the sheet column is empty because no file is
        // used.
        QTest::newRow("a device as standard input")
            << QByteArray() << QStringList{"fleet", "boat.json", "-", "-o", "fleet"}
            << QStringLiteral("veskal-cli: standard input: it is larger than 1 MiB, more than a "
                              "sheet of any fleet\n");
        QTest::newRow("a device as the sheet")
            << QByteArray() << QStringList{"fleet", "boat.json", "/dev/zero", "-o", "fleet"}
            << QStringLiteral("veskal-cli: Cannot open file \"/dev/zero\". It is a device, not "
                              "a file\n");
    }
    void fleetRefusesWhatWouldHarmARadio() {
        QFETCH(QByteArray, sheet);
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        // Only a name inside the folder is written. The device has a full path and "-" stands for
        // standard input, and neither may be created as a file.
        if (!arguments.at(2).startsWith(QLatin1Char('/')) && arguments.at(2) != QLatin1String("-"))
            writeFile(arguments.at(2), sheet);
        // Made for every row, though only one uses it, and before the folder is recorded. The
        // replacement works because the default profile holds an empty MMSI; if that text changed,
        // the base would have no identity and its row would fail.
        QByteArray base = writeProfile(DefaultImage);
        base.replace("\"mmsi\": \"\"", "\"mmsi\": \"211000000\"");
        writeFile(QStringLiteral("base.json"), base);
        const auto before = contents();
        // The search looks for an argument that is exactly "-", so "-o" does not count. The other
        // rows get no special input.
        const Run got =
            run(arguments,
                arguments.contains(QStringLiteral("-")) ? QStringLiteral("/dev/zero") : QString());
        QVERIFY2(got.error.startsWith(error), qPrintable(got.error));
        QCOMPARE(got.error.count(QLatin1Char('\n')), 1);
        QCOMPARE(got.status, 1);
        QCOMPARE(got.output, QByteArray());
        QVERIFY(contents() == before);
    }

    // A profile changed by hand since fleet wrote it is kept: fleet names
    // the vessel and the fields edited by hand, not those the base changed
    // since, writes nothing, and ends with 1; --force overwrites it. The
    // record lists every profile as written.
    void fleetKeepsAHandEdit() {
        writeFile(QStringLiteral("sheet.csv"), "name,mmsi\naurora,211234560\nborealis,211234570\n");
        QCOMPARE(runOk({"fleet", "boat.json", "sheet.csv", "-o", "fleet"}).output,
                 QByteArray("2 written, 0 unchanged\n"));
        // Each line is a SHA-256 in hex, two blanks and the file name, the layout that sha256sum
        // uses, in the order of the sheet. The hash is over the file's bytes, so even a changed
        // blank would count as an edit.
        const QByteArray record = fileBytes(path(QStringLiteral("fleet/.veskal-fleet.sha256")));
        QCOMPARE(
            record,
            QCryptographicHash::hash(fileBytes(path(QStringLiteral("fleet/aurora.json"))),
                                     QCryptographicHash::Sha256)
                    .toHex() +
                "  aurora.json\n" +
                QCryptographicHash::hash(fileBytes(path(QStringLiteral("fleet/borealis.json"))),
                                         QCryptographicHash::Sha256)
                    .toHex() +
                "  borealis.json\n");
        // Two fields are edited by hand, and the next command changes the band in the base only.
        // The refusal must then list mmsi and channel.7 as edits and mention the band as the
        // base's doing.
        QCOMPARE(runOk({"set", "fleet/borealis.json", "channel.7=158000", "mmsi=211234571"}).status,
                 0);
        QCOMPARE(runOk({"set", "boat.json", "band=UK"}).status, 0);
        const auto before = contents();
        Run got = run({"fleet", "boat.json", "sheet.csv", "-o", "fleet"});
        QCOMPARE(got.status, 1);
        QCOMPARE(got.output, QByteArray());
        QCOMPARE(got.error,
                 QStringLiteral("veskal-cli: sheet.csv, line 3: borealis.json was changed since "
                                "fleet wrote it: mmsi 211234571 in the file, 211234570 from the "
                                "sheet; channel.7 158000 in the file, 155225 from the sheet (band "
                                "differs only by the base's change since, no hand edit: to keep "
                                "the edit, put only mmsi, channel.7 into the row)\n"
                                "veskal-cli: nothing is written. To keep these values, put them "
                                "into the vessel's row of the sheet and run fleet again; to "
                                "overwrite them, run it with --force\n"));
        QVERIFY(contents() == before);

        // The same warning is printed under --force, so the user still sees which values are lost;
        // only the last line and the status differ.
        got = run({"fleet", "boat.json", "sheet.csv", "-o", "fleet", "--force"});
        QCOMPARE(got.status, 0);
        QVERIFY2(got.error.startsWith(QStringLiteral("veskal-cli: sheet.csv, line 3: "
                                                     "borealis.json was changed")) &&
                     got.error.endsWith(
                         QStringLiteral("veskal-cli: --force: these values are overwritten\n")),
                 qPrintable(got.error));
        // Both files are rewritten, not just the edited one, because the new band of the base
        // changes aurora.json as well.
        QCOMPARE(got.output, QByteArray("2 written, 0 unchanged\n"));
        // The edits are gone: the identity comes from the sheet again, channel 7 from the base,
        // and the band is the one the base received in between.
        QCOMPARE(runOk({"get", "fleet/borealis.json", "mmsi", "channel.7", "band"}).output,
                 QByteArray("211234570\n155225\nUK\n"));
        // As written: the next run has nothing to say.
        got = run({"fleet", "boat.json", "sheet.csv", "-o", "fleet"});
        QCOMPARE(got.error, QString());
        QCOMPARE(got.output, QByteArray("0 written, 2 unchanged\n"));
    }

    // The record fails closed: whatever stands in its place, when the
    // profiles would change fleet names the record, what is wrong with it
    // and each vessel, writes nothing and ends with 1, with both ways out.
    // --adopt records the profiles as they are where a record may go;
    // where it may not, the folder stays as it was whatever is asked.
    void fleetFailsClosedOnARecordItCannotTrust_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("usable");
        const auto row = [](const char* name, const char* state, const QString& reason,
                            bool usable) { QTest::newRow(name) << state << reason << usable; };
        row("missing", "missing", "is missing", true);
        row("empty", "empty", "is empty", true);
        row("random bytes", "random",
            "is damaged at line 1: it is not a SHA-256 and a profile's name", true);
        row("cut off", "cut", "is damaged at line 2: the line is cut off", true);
        row("200 MiB", "large", "holds 200 MiB, more than the 16 MiB a record may hold", true);
        // No reason is given, because a record of valid form leads to another message, which the
        // test checks on its own.
        row("wrong hashes", "wrong", {}, true);
        row("a folder", "folder", "is a folder", false);
        row("a FIFO", "fifo", "is a FIFO (a named pipe)", false);
        row("a link to a device", "device", "is a link to the device /dev/zero", false);
        // The place for the path is filled in by the test, as the temporary folder has a new name
        // each time.
        row("a link outside the folder", "outside", "is a link to %1, outside the folder", false);
    }
    void fleetFailsClosedOnARecordItCannotTrust() {
        QFETCH(QString, state);
        QFETCH(QString, reason);
        QFETCH(bool, usable);
        writeFile(QStringLiteral("sheet.csv"), "name,mmsi\nv00,244000000\nv01,244000010\n");
        QCOMPARE(runOk({"fleet", "boat.json", "sheet.csv", "-o", "fleet"}).status, 0);
        // v01.json is now edited by hand, and the next command changes channel 5 in the base. From
        // then on both profiles would change in the next run, v00.json through the base alone, so
        // the message has to name both.
        QCOMPARE(runOk({"set", "fleet/v01.json", "channel.9=157500"}).status, 0);
        QCOMPARE(runOk({"set", "boat.json", "channel.5=157000"}).status, 0);
        const QString record = path(QStringLiteral("fleet/.veskal-fleet.sha256"));
        // Kept from the good run, since the states below cut it, enlarge it or move it elsewhere.
        // The file is then removed, because a folder, a FIFO or a link cannot be made where a file
        // stands.
        const QByteArray written = fileBytes(record);
        QVERIFY(QFile::remove(record));
        const QByteArray name = QFile::encodeName(record);
        if (state == "empty") {
            writeFile(QStringLiteral("fleet/.veskal-fleet.sha256"), {});
        } else if (state == "random") {
            QRandomGenerator random(7);
            QByteArray bytes(300, 0);
            for (char& byte : bytes)
                byte = static_cast<char>(random.bounded(256));
            writeFile(QStringLiteral("fleet/.veskal-fleet.sha256"), bytes);
        } else if (state == "cut") {
            writeFile(QStringLiteral("fleet/.veskal-fleet.sha256"), written.left(100));
        } else if (state == "large") {
            writeFile(QStringLiteral("fleet/.veskal-fleet.sha256"), written);
            // The file begins with the valid record and is then stretched to 200 MiB, so its size
            // is the reason to refuse it and not its first lines.
            QVERIFY(QFile::resize(record, 200 * 1024 * 1024));
        } else if (state == "wrong") {
            writeFile(QStringLiteral("fleet/.veskal-fleet.sha256"),
                      fleetRecordHash("a") + "  v00.json\n" + fleetRecordHash("b") +
                          "  v01.json\n");
        } else if (state == "folder") {
            QVERIFY(QDir().mkdir(record));
        } else if (state == "fifo") {
            // A plain open of a FIFO for reading waits until someone writes to it, and nobody does
            // here. The program has to notice the kind of file and answer instead of hanging.
            QCOMPARE(::mkfifo(name.constData(), 0644), 0);
        } else if (state == "device") {
            QCOMPARE(::symlink("/dev/zero", name.constData()), 0);
        } else if (state == "outside") {
            // The content is the true record, moved out of the output folder. Only its place can
            // be the reason for the refusal, which shows that the link itself is examined.
            writeFile(QStringLiteral("elsewhere.sha256"), written);
            QCOMPARE(::symlink(QFile::encodeName(path("elsewhere.sha256")).constData(),
                               name.constData()),
                     0);
            reason = reason.arg(path("elsewhere.sha256"));
        }
        const QByteArray handEdited = fileBytes(path(QStringLiteral("fleet/v01.json")));
        // Taken through entriesIn() because the record may now be a folder, a FIFO or a link, and
        // what stands there must also be the same afterwards.
        const auto before = entriesIn(folder->path());
        Run got = run({"fleet", "boat.json", "sheet.csv", "-o", "fleet"});
        QCOMPARE(got.status, 1);
        QCOMPARE(got.output, QByteArray());
        // Both places are filled by one call to arg(), so a percent sign in the path that the
        // reason may hold is not taken for a place to fill. The second text depends on whether a
        // new record could be written where the old one stands.
        const QString says =
            QStringLiteral("veskal-cli: fleet/.veskal-fleet.sha256, the record of the profiles "
                           "fleet wrote, %1: fleet cannot tell a profile changed by hand from one "
                           "it wrote, so each profile that would change may hold a hand edit: "
                           "v00.json (line 2), v01.json (line 3). Nothing is written. %2 keep "
                           "the profiles as they are and make a new record of them, run fleet "
                           "again with --adopt; to overwrite them with what the sheet makes, run "
                           "it with --force\n")
                .arg(reason, usable ? QStringLiteral("To")
                                    : QStringLiteral("Move it out of the folder first; then, to"));
        // Nobody edited v00.json; only channel 5 of the base has moved since. Still it has to be
        // reported, as its hash does not match the record and fleet has no proof that it wrote the
        // file.
        if (state == "wrong") {
            // A record of its own form whose hashes no profile has: each
            // profile counts as changed by hand, with its fields.
            QVERIFY2(got.error.startsWith("veskal-cli: sheet.csv, line 2: v00.json was changed "
                                          "since fleet wrote it: channel.5") &&
                         got.error.contains("veskal-cli: sheet.csv, line 3: v01.json was changed "
                                            "since fleet wrote it:") &&
                         got.error.endsWith("run it with --force\n"),
                     qPrintable(got.error));
        } else {
            QCOMPARE(got.error, says);
        }
        QVERIFY(entriesIn(folder->path()) == before);

        got = run({"fleet", "boat.json", "sheet.csv", "-o", "fleet", "--adopt"});
        // --adopt needs a place to write its record. Where a folder, a FIFO or an outside link
        // stands there, it has to refuse too and leave that entry alone, and the remaining checks
        // do not apply.
        if (!usable) {
            QCOMPARE(got.status, 1);
            QVERIFY(entriesIn(folder->path()) == before);
            return;
        }
        QCOMPARE(got.error, QString());
        QCOMPARE(got.output, QByteArray("2 profiles recorded as they are, none changed: the next "
                                        "run makes them what the sheet makes\n"));
        // Adopting touches the record only: the hand edit of channel 9 must still be in the
        // profile, byte for byte.
        QCOMPARE(fileBytes(path(QStringLiteral("fleet/v01.json"))), handEdited);
        // The hash of the edited file is recorded as if fleet had written it. This is why the
        // message says that the next run makes the profiles what the sheet makes: the edit no
        // longer counts as one.
        QCOMPARE(fileBytes(record),
                 fleetRecordHash(fileBytes(path(QStringLiteral("fleet/v00.json")))) +
                     "  v00.json\n" + fleetRecordHash(handEdited) + "  v01.json\n");
    }

    // What show prints is what the window shows after loading the same file:
    // the identities, the choices and the five channel rows it opens on.
    void showPrintsWhatTheWindowShows() {
        const Run got = runOk({QStringLiteral("show"), QStringLiteral("boat.dat")});
        QCOMPARE(got.status, 0);
        const QStringList lines = QString::fromLocal8Bit(got.output).split(QLatin1Char('\n'));
        // Seven lines of identities and choices, twenty channels, and the empty piece that split()
        // leaves after the last line break.
        QCOMPARE(lines.size(), 7 + 20 + 1);
        QCOMPARE(lines.last(), QString());

        ExeFolder window;
        // The copy has to be in place before the form is opened, because the form loads the file
        // at that point.
        QVERIFY(QFile::copy(path(QStringLiteral("boat.dat")), window.datPath()));
        const auto form = openForm(window);
        // Labels are padded to 17 columns, so the value starts at index 17: "channel.7" has nine
        // characters and eight blanks follow.
        const auto value = [&](int line) { return lines[line].mid(17); };
        QCOMPARE(value(0), form->MMSI->text());
        QCOMPARE(value(0), QStringLiteral("1AB345615")); // the damaged identity as shown
        QCOMPARE(value(1), form->ATIS_MMSI->text());
        QCOMPARE(value(2), boxText(form->BandSelect));
        QCOMPARE(value(3), boxText(form->PrivateChannel));
        QCOMPARE(value(4), boxText(form->IntWxOnOff));
        QCOMPARE(value(5), boxText(form->SwapOnOff));
        QCOMPARE(value(6), boxText(form->RadioGroup1));
        // Only the rows that the window has on opening can be compared with it. They follow the
        // seven head lines, so row k stands at index 7 + k.
        for (int k = 0; k < TForm1::Rows; ++k)
            QCOMPARE(lines[7 + k], QStringLiteral("channel.%1").arg(k + 1).leftJustified(17) +
                                       form->Freq[k]->text() + QStringLiteral("  ") +
                                       (form->Low[k]->isChecked() ? QStringLiteral("Low")
                                                                  : QStringLiteral("High")));
        // Channel 7 is at index 7 + 6, below the rows the window shows, so the expected line is
        // written out here. Its power byte is 09, and it still counts as Low.
        QCOMPARE(
            lines[13],
            QStringLiteral("channel.7        125225  Low")); // damaged: 1 12 52 25, last six kept
        QCOMPARE(lines[26], QStringLiteral("channel.20       155550  Low"));
    }

    // Export and import give back the same bytes; set writes a file back in
    // its own form, or OUT in the form its name says; diff names what differs.
    void filesKeepTheirBytesAndForms() {
        QCOMPARE(runOk({"export", "boat.dat", "-o", "boat2.json"}).status, 0);
        const QByteArray profile = fileBytes(path(QStringLiteral("boat2.json")));
        QVERIFY(profile.startsWith("{\n"));
        // Without -o the profile goes to standard output, and it must be the same bytes as in the
        // file.
        QCOMPARE(runOk({"export", "boat.dat"}).output, profile);
        QCOMPARE(runOk({"import", "boat2.json", "-o", "copy.dat"}).status, 0);
        // The damaged values come back exactly: a profile may not repair or drop what it cannot
        // read as a valid number.
        QCOMPARE(fileBytes(path(QStringLiteral("copy.dat"))), damagedImage());
        // Uses run() because a status other than 0 is a normal answer of diff. An image and a
        // profile are compared by their fields, so the difference in form does not count.
        Run same = run({"diff", "boat.dat", "boat2.json"});
        QCOMPARE(same.status, 0);
        QCOMPARE(same.output, QByteArray());

        QCOMPARE(runOk({"set", "boat2.json", "band=UK", "mmsi=211234560", "channel.2=156025",
                        "power.2=High", "int-wx=off"})
                     .status,
                 0);
        QVERIFY(fileBytes(path(QStringLiteral("boat2.json"))).startsWith("{\n"));
        const Run differ = run({"diff", "boat.dat", "boat2.json"});
        QCOMPARE(differ.status, 1);
        // The lines follow the order of the fields, not that of the command, which gave the band
        // before the identity and int-wx last. Fields that stayed the same are not listed.
        QCOMPARE(differ.output, QByteArray("mmsi: \"21AB345615\" -> \"211234560\"\n"
                                           "band: \"FINLAND\" -> \"UK\"\n"
                                           "int-wx: \"on\" -> \"off\"\n"
                                           "channel.2: \"\" -> \"156025\"\n"
                                           "power.2: \"Low\" -> \"High\"\n"));

        // An empty value unsets the identity. With -o the ending of the new name decides the form,
        // and the input, an image, must stay as it was.
        QCOMPARE(runOk({"set", "boat.dat", "atis-mmsi=", "-o", "new.json"}).status, 0);
        QVERIFY(fileBytes(path(QStringLiteral("new.json"))).startsWith("{\n"));
        QCOMPARE(fileBytes(path(QStringLiteral("boat.dat"))), damagedImage());
        QCOMPARE(runOk({"set", "boat.dat", "atis-mmsi=123456789"}).status, 0);
        QByteArray expected = damagedImage();
        // Nine digits fill four and a half bytes, and the last half is 0: 123456789 is stored as
        // 12 34 56 78 90, in bytes 5 to 9. The rest of the damaged image has to survive the
        // change.
        expected.replace(5, 5, QByteArray::fromHex("1234567890"));
        QCOMPARE(fileBytes(path(QStringLiteral("boat.dat"))), expected);
        // The five are boat.dat, boat.json, boat2.json, copy.dat and new.json. Hidden files are
        // counted too, so a lock or a temporary file left behind would show.
        QCOMPARE(QDir(folder->path()).entryList(QDir::Files | QDir::Hidden).size(), 5);
    }

    void helpVersionAndPorts() {
        const QByteArray version = runOk({"--version"}).output;
        QVERIFY(version.startsWith("veskal-cli " VESKAL_VERSION "\n"));
        QVERIFY(version.contains("\nLicense GPL-3.0-or-later"));
        const QByteArray help = runOk({"--help"}).output;
        for (const char* command :
             {"show", "get", "export", "import", "set", "new", "diff", "send", "list-ports"}) {
            // The line break, two blanks and the blank after the name make sure that the command
            // has an entry of its own in the list and is not just a word in some sentence.
            QVERIFY2(help.contains(QByteArray("\n  ") + command + ' '), command);
            const Run commandHelp = runOk({QLatin1String(command), "--help"});
            QCOMPARE(commandHelp.status, 0);
            QVERIFY2(commandHelp.output.startsWith(QByteArray("Usage: veskal-cli ") + command),
                     commandHelp.output.constData());
        }
        // The same list as Veskal --list-ports, from the same code.
        QCOMPARE(QString::fromLocal8Bit(runOk({"list-ports"}).output),
                 portListText(availableSerialPorts()));
    }

    // send puts the window's frame on the line: the same file, loaded and
    // normalised alike, damaged ones included; a profile sends the frame of
    // its image. (The line settings are the port layer's own, the same for
    // both; they hold only while the port is open, which the program's end
    // closes, so they are checked where the window sends.)
    void sendGivesTheWindowsFrame_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("asProfile");
        // The sizes around 97 matter as much as the content: an empty file, one of 10 bytes and
        // one of 200 make the window fill up or cut off what it reads.
        QTest::newRow("default image") << bytesOf(DefaultImage) << false;
        QTest::newRow("damaged") << damagedImage() << false;
        QTest::newRow("random bytes") << randomImage() << false;
        QTest::newRow("empty file") << QByteArray() << false;
        QTest::newRow("short file") << QByteArray::fromHex("12345678901234567890") << false;
        QTest::newRow("long file") << QByteArray(200, 0x33) << false;
        QTest::newRow("profile of the damaged image") << damagedImage() << true;
        QTest::newRow("profile of random bytes") << randomImage() << true;
    }
    void sendGivesTheWindowsFrame() {
        QFETCH(QByteArray, file);
        QFETCH(bool, asProfile);
        // One pseudo-terminal serves both senders in turn. Everything the window sends has to be
        // read before the program runs, or the two frames would mix.
        PtyPeer radio;
        if (geteuid() == 0)
            QCOMPARE(::chown(QFile::encodeName(radio.devicePath()).constData(), Nobody, Nobody), 0);

        // The inner block ends the form and its folder before the program is started, so the
        // window no longer holds the port when the program opens it.
        QByteArray windowFrame;
        {
            ExeFolder window;
            QFile dat(window.datPath());
            QVERIFY(dat.open(QIODevice::WriteOnly));
            dat.write(file);
            dat.close();
            const auto form = openForm(window);
            // Every port number of the form leads to the pseudo-terminal, so it does not matter
            // which one is selected.
            form->Com232Port->setDeviceForPort([&](int) { return radio.devicePath(); });
            QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
            windowFrame = radio.read(98);
        }
        QCOMPARE(windowFrame.size(), 98);
        // Nothing may follow the 98 bytes. The same check after the program's send shows that it
        // too sends one frame and no more.
        QCOMPARE(radio.readAll(), QByteArray());

        // Starts as zeros and takes 97 bytes at most, as the window does: a file of 10 bytes is
        // followed by 87 zeros, and of 200 bytes the last 103 are dropped.
        TConfigImage image{};
        std::copy_n(file.begin(), std::min<qsizetype>(file.size(), 97), image.begin());
        const QString name = asProfile ? QStringLiteral("sent.json") : QStringLiteral("sent.dat");
        // The window reads Veskal.Dat's bytes as an image; a named file must
        // be that image exactly, or its profile.
        writeFile(name, asProfile ? writeProfile(image)
                                  : QByteArray(reinterpret_cast<const char*>(image.data()),
                                               static_cast<qsizetype>(image.size())));
        const Run got =
            runOk({QStringLiteral("send"), name, QStringLiteral("--port"), radio.devicePath()});
        QCOMPARE(got.status, 0);
        const QString mmsi = fieldValueText(image, QStringLiteral("mmsi"));
        QCOMPARE(got.output,
                 QStringLiteral("%1 (MMSI %2): 98 bytes handed to %3\n")
                     .arg(name, mmsi.isEmpty() ? QStringLiteral("unset") : mmsi, radio.devicePath())
                     .toLocal8Bit());
        QCOMPARE(radio.read(98), windowFrame);
        QCOMPARE(radio.readAll(), QByteArray());
        // --dry-run prints that frame and opens no port.
        const QByteArray dry =
            runOk({QStringLiteral("send"), name, QStringLiteral("--dry-run")}).output;
        // fromHex() skips characters that are no hex digits, so blanks and line breaks do no harm.
        // The text is cut before the checksum, whose own digits would otherwise be decoded as part
        // of the frame.
        QCOMPARE(QByteArray::fromHex(dry.left(dry.indexOf("sha256:"))), windowFrame);
        QCOMPARE(radio.readAll(), QByteArray());
    }

    // Several radios in a round, without a terminal: --yes sends to each in
    // turn, a folder standing for its profiles in name order; the log gets
    // a header once and a line a radio; one that fails does not stop the
    // round but its status.
    void sendRoundWithLog() {
        PtyPeer radio;
        if (geteuid() == 0)
            QCOMPARE(::chown(QFile::encodeName(radio.devicePath()).constData(), Nobody, Nobody), 0);
        QVERIFY(QDir(folder->path()).mkdir(QStringLiteral("vessels")));
        if (geteuid() == 0)
            QCOMPARE(::chown(QFile::encodeName(path(QStringLiteral("vessels"))).constData(), Nobody,
                             Nobody),
                     0);
        TConfigImage b = DefaultImage, a = DefaultImage;
        // applyFieldValue() gives back something that counts as false when the value was accepted,
        // hence the negation.
        QVERIFY(!applyFieldValue(a, QStringLiteral("mmsi"), QStringLiteral("211234560")));
        QVERIFY(!applyFieldValue(b, QStringLiteral("mmsi"), QStringLiteral("211234570")));
        // b is written before a on purpose of the check: the expected order a, b then comes from
        // the names and not from the order of creation.
        writeFile(QStringLiteral("vessels/b.json"), writeProfile(b));
        writeFile(QStringLiteral("vessels/a.json"), writeProfile(a));
        // This file must be passed over without a word, as the round is to count three radios and
        // print no error.
        writeFile(QStringLiteral("vessels/notes.txt"), "not a profile");

        const Run got = run({"send", "vessels", "boat.dat", "--port", radio.devicePath(), "--yes",
                             "--log", "record.csv"});
        QCOMPARE(got.error, QString());
        QCOMPARE(got.status, 0);
        const QString device = radio.devicePath();
        QCOMPARE(QString::fromLocal8Bit(got.output),
                 QStringLiteral("vessels/a.json (MMSI 211234560): 98 bytes handed to %1\n"
                                "vessels/b.json (MMSI 211234570): 98 bytes handed to %1\n"
                                "boat.dat (MMSI 21AB345615): 98 bytes handed to %1\n"
                                "3 of 3 radios sent\n")
                     .arg(device));
        const QByteArray frames = radio.read(3 * 98);
        QCOMPARE(frames.size(), 3 * 98);
        // The second frame starts at byte 98 and begins with the identity, two digits a byte. Its
        // first four bytes end in 57 for vessel b and would end in 56 for vessel a, so the order
        // on the line is proved too.
        QCOMPARE(frames.mid(98, 4), QByteArray::fromHex("21123457"));

        // A second round to a device that is not there: appended, no second
        // header, the failure in the log and in the status; it ends with
        // the one command that sends both again.
        const Run failed = run({"send", "vessels/a.json", "boat.dat", "--port", "/nonexistent/tty",
                                "-y", "--log", "record.csv"});
        // One failure is enough for status 1, but both radios are tried, as the two messages and
        // the two log lines below show.
        QCOMPARE(failed.status, 1);
        // The command is put together anew, not copied: the short -y comes back as --yes, and the
        // options stand in a fixed order after the files.
        QVERIFY2(failed.output.endsWith("To send them: veskal-cli send vessels/a.json boat.dat "
                                        "--port /nonexistent/tty --log record.csv --yes\n"),
                 failed.output.constData());
        QVERIFY(failed.output.startsWith("0 of 2 radios sent, 2 failed\nNot sent:\n"
                                         "  vessels/a.json (MMSI 211234560): failed: "));
        QCOMPARE(failed.error.count(QLatin1Char('\n')), 2);
        const QStringList lines = QString::fromUtf8(fileBytes(path(QStringLiteral("record.csv"))))
                                      .split(QLatin1Char('\n'));
        // One header, three lines from the first round, two from the second, and the empty piece
        // after the last line break. A repeated header would make it one more.
        QCOMPARE(lines.size(), 1 + 5 + 1);
        // A byte-order mark first, for a spreadsheet on Windows to read
        // the names as UTF-8.
        QVERIFY(fileBytes(path(QStringLiteral("record.csv"))).startsWith("\xef\xbb\xbftime,"));
        // fromUtf8() drops a byte-order mark at the start, so the header compares equal without
        // it; the mark itself is checked on the raw bytes above.
        QCOMPARE(lines[0],
                 QStringLiteral("time,file,name,mmsi,atis-mmsi,device,frame-sha256,outcome"));
        // A plain split at commas is enough here, since no field of this line needs quotes.
        const QStringList first = lines[1].split(QLatin1Char(','));
        QCOMPARE(first.size(), 8);
        QVERIFY(QDateTime::fromString(first[0], Qt::ISODate).isValid());
        QVERIFY(first[0].endsWith(QLatin1Char('Z')));
        QCOMPARE(first.mid(1, 5), (QStringList{"vessels/a.json", "a", "211234560", "", device}));
        // The log holds the hash of the bytes sent, so it is computed here from what the radio
        // received and not from the profile.
        QCOMPARE(
            first[6],
            QString::fromLatin1(
                QCryptographicHash::hash(frames.left(98), QCryptographicHash::Sha256).toHex()));
        QCOMPARE(first[7], QStringLiteral("sent"));
        QVERIFY(lines[4].contains(QStringLiteral(",/nonexistent/tty,")));
        // The reason comes from the system and may contain a comma, and then the field has to be
        // quoted. Both forms are correct.
        QVERIFY(lines[4].contains(QStringLiteral(",failed: ")) ||
                lines[4].contains(QStringLiteral(",\"failed: ")));
        QCOMPARE(lines[5].section(QLatin1Char(','), 1, 2), QStringLiteral("boat.dat,boat"));
    }

    // What only a real process meets: standard output on a full disk or
    // closed, a pipe between two runs, /dev/stdin, and a file-size limit,
    // which fails the write instead of ending the program.
    void processStreams() {
        // The argument after the script becomes $0 in the shell, so the scripts call the program
        // as "$0" and its path needs no quoting of its own. These runs keep the user of the tests,
        // unlike those through run().
        const auto shell = [&](const QString& script) {
            const ProcessRun got = runWithoutDisplay(
                QStringLiteral("sh"), {QStringLiteral("-c"), script, QStringLiteral(VESKAL_CLI)},
                folder->path());
            return Run{got.status, got.output, QString::fromLocal8Bit(got.error)};
        };
        // Every write to /dev/full fails for lack of space. Output is often buffered, so the
        // failure may appear only when the buffer is flushed, and the program must still report
        // it.
        Run got = shell(QStringLiteral("\"$0\" export boat.dat >/dev/full"));
        QCOMPARE(got.status, 1);
        QCOMPARE(got.error,
                 QStringLiteral(
                     "veskal-cli: Cannot write to standard output: No space left on device\n"));
        // Here the shell closes the descriptor before the program starts, which is another case
        // than a failing write and has a message of its own.
        got = shell(QStringLiteral("\"$0\" show boat.dat >&-"));
        QCOMPARE(got.status, 1);
        QCOMPARE(got.error,
                 QStringLiteral("veskal-cli: Cannot write to standard output: it is closed\n"));
        // The profile passes through sed, which fills in the empty identity, and is turned into an
        // image from standard input. The last command runs only if the import succeeded, and reads
        // the image through /dev/stdin.
        got = shell(QStringLiteral(
            "\"$0\" export boat.dat -o - | sed 's/\"atis-mmsi\": \"\"/\"atis-mmsi\": "
            "\"921123456\"/' | "
            "\"$0\" import - -o piped.dat && \"$0\" get /dev/stdin atis-mmsi < piped.dat"));
        QCOMPARE(got.error, QString());
        QCOMPARE(got.output, QByteArray("921123456\n"));
        QCOMPARE(fileBytes(path(QStringLiteral("piped.dat"))).size(), 97);
        const auto before = contents();
        // With a limit of 0 no byte can be written to a file. The system then sends SIGXFSZ, which
        // ends a process by default; only if that signal is held off does the write return an
        // error that can be reported.
        got = shell(QStringLiteral("ulimit -f 0; \"$0\" set boat.json band=UK"));
        QCOMPARE(got.status, 1);
        QVERIFY2(
            got.error.startsWith(QStringLiteral("veskal-cli: Cannot write file \"boat.json\". ")),
            qPrintable(got.error));
        // The old boat.json must be whole after the failed write, so the file may not be emptied
        // before the new content is stored.
        QVERIFY(contents() == before);
    }

    // A C or POSIX locale, or none at all, as on a bare system: send, which
    // starts Qt's event loop, says nothing of the locale and sends the frame.
    void aCLocaleSaysNothing_data() {
        QTest::addColumn<QStringList>("locale");
        QTest::newRow("no locale at all") << QStringList{};
        QTest::newRow("LC_ALL=C") << QStringList{QStringLiteral("LC_ALL=C")};
        QTest::newRow("LANG=POSIX") << QStringList{QStringLiteral("LANG=POSIX")};
    }
    void aCLocaleSaysNothing() {
        QFETCH(QStringList, locale);
        PtyPeer radio;
        QStringList arguments;
        // All four variables are removed first, so that the locale of whoever runs the tests
        // cannot reach the program. env applies the settings of the row after that, and with none
        // given the program sees no locale.
        for (const char* name : {"LANG", "LC_ALL", "LC_CTYPE", "LC_MESSAGES"})
            arguments << QStringLiteral("-u") << QLatin1String(name);
        arguments << locale << QStringLiteral(VESKAL_CLI) << QStringLiteral("send")
                  << QStringLiteral("boat.json") << QStringLiteral("--port") << radio.devicePath();
        const ProcessRun got = runWithoutDisplay(QStringLiteral("env"), arguments, folder->path());
        // Any text at all fails the test, as a user who sends a file would take a locale warning
        // for a problem with the radio.
        QCOMPARE(QString::fromLocal8Bit(got.error), QString());
        QCOMPARE(got.status, 0);
        QCOMPARE(radio.read(98).size(), 98);
    }

    // new writes what the window writes at its first close.
    void newIsTheWindowsFirstClose() {
        // The folder holds no file from an earlier session, so what the window writes on closing
        // comes from its own defaults.
        ExeFolder window;
        {
            const auto form = openForm(window);
            QVERIFY(form->close());
        }
        QCOMPARE(runOk({"new", "first.dat"}).status, 0);
        QCOMPARE(fileBytes(path(QStringLiteral("first.dat"))), fileBytes(window.datPath()));
    }
};

// The class is defined in a source file, so the code that moc makes for Q_OBJECT has to be
// included after it. Without that line the program would not link.
VESKAL_TEST_MAIN(TestCli)
#include "test_cli.moc"
