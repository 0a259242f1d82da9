// SPDX-License-Identifier: GPL-3.0-or-later
// The text profile: every image back byte for byte, the text people read
// and edit, the profiles refused with their key and line, and the two forms
// of a settings file on disk.

#include "field_rules.h"
#include "profile.h"
#include "settings_file.h"
#include "strict_json.h"
#include "test_files.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace {
// The image the window saves when it starts without a file and closes.
TConfigImage ordinaryImage() {
    TConfigImage image = DefaultImage;
    // DefaultImage carries a mode byte outside 0 to 3, which a profile can keep only under
    // "raw-bytes". With 3 here every area has a plain value, as the "ordinary" row of
    // oddImagesComeBack_data() checks.
    image[offs::DscAtisMode] = 3;
    return image;
}

// Takes the image by value, so the caller's copy stays as it was, and overwrites consecutive bytes
// from at on. The bytes must end within the image: at 94 there is room for three, up to the last
// byte, 96.
TConfigImage patched(TConfigImage image, std::size_t at,
                     std::initializer_list<std::uint8_t> bytes) {
    for (std::uint8_t b : bytes)
        image[at++] = b;
    return image;
}

// The keys under "raw-bytes" in a written profile, in order.
QStringList rawKeys(const QByteArray& text) {
    QStringList keys;
    // Relies on the writer's layout: one member per line, with "raw-bytes" as the last member. Any
    // key after that object would be counted as one of its own.
    const qsizetype start = text.indexOf("\"raw-bytes\"");
    if (start < 0)
        return keys;
    // mid(1) drops the line that opens the object. A line such as "mode": "55" splits at its
    // quotes into an empty part, then mode, so value(1) is the key; closing braces do not start
    // with a quote and are passed over.
    for (const QByteArray& line : text.mid(start).split('\n').mid(1))
        if (line.trimmed().startsWith('"'))
            keys << QString::fromLatin1(line.trimmed().split('"').value(1));
    return keys;
}

// An image whose areas are, each at random, bytes the window writes or any
// bytes at all, so that both kinds meet in one profile.
TConfigImage randomImage(QRandomGenerator& random) {
    // Every byte starts out arbitrary, and each area is then overwritten with a well-formed value
    // or left alone on the toss of a coin. An area that is left may still happen to be well
    // formed.
    TConfigImage image;
    for (auto& b : image)
        b = static_cast<std::uint8_t>(random.bounded(256));
    const auto coin = [&] { return random.bounded(2) == 0; };
    for (std::size_t base : {offs::MMSI, offs::ATIS_MMSI})
        if (coin()) {
            std::string digits;
            for (int k = 0; k < 9; ++k)
                digits += static_cast<char>('0' + random.bounded(10));
            // Nine blanks are how an unset identity is passed to saveIdentity(), so half of the
            // rewritten identities are unset.
            saveIdentity(image, base, coin() ? digits : std::string(9, ' '));
        }
    for (int i = 0; i < offs::EntryCount; ++i) {
        // bounded(319) gives 0 to 318, and 155075 + 25 * 318 = 163025, so both ends of the allowed
        // range can come up. Six blanks stand for an unset channel.
        if (coin())
            savePrivateFreq(image, i,
                            coin() ? std::to_string(LowestFreq + FreqStep * random.bounded(319))
                                   : std::string(6, ' '));
        if (coin())
            savePower(image, i, static_cast<std::uint8_t>(random.bounded(2)));
    }
    if (coin())
        image[offs::BandSelect] = static_cast<std::uint8_t>(random.bounded(9));
    if (coin())
        image[offs::PrivateChannel] = static_cast<std::uint8_t>(random.bounded(2));
    // Keeps the two bits that "int-wx" and "swap-band" express and clears bits 2 to 7, which would
    // otherwise need an "option-flags" entry.
    if (coin())
        image[offs::OptionFlags] &= 0x03;
    if (coin())
        image[offs::DscAtisMode] = static_cast<std::uint8_t>(random.bounded(4));
    // The spare bytes have no value of their own in a profile: they go unmentioned only when equal
    // to those of DefaultImage, so that is their ordinary form.
    if (coin())
        std::copy(DefaultImage.begin() + offs::Spare, DefaultImage.end(),
                  image.begin() + offs::Spare);
    return image;
}

const QByteArray OrdinaryProfile = R"({
    "format": "Veskal Radio profile",
    "version": 1,
    "mmsi": "211234560",
    "atis-mmsi": "",
    "band": "HOLLAND",
    "private-channel": "Enable",
    "int-wx": "on",
    "swap-band": "off",
    "mode": "DSC ONLY",
    "channel.1": 155075,
    "power.1": "High",
    "channel.2": 155100,
    "power.2": "High",
    "channel.3": 156025,
    "power.3": "Low",
    "channel.4": null,
    "power.4": "High",
    "channel.5": 155175,
    "power.5": "High",
    "channel.6": 155200,
    "power.6": "High",
    "channel.7": 155225,
    "power.7": "High",
    "channel.8": 155250,
    "power.8": "High",
    "channel.9": 155275,
    "power.9": "High",
    "channel.10": 155300,
    "power.10": "High",
    "channel.11": 155325,
    "power.11": "High",
    "channel.12": 155350,
    "power.12": "High",
    "channel.13": 155375,
    "power.13": "High",
    "channel.14": 155400,
    "power.14": "High",
    "channel.15": 155425,
    "power.15": "High",
    "channel.16": 155450,
    "power.16": "High",
    "channel.17": 155475,
    "power.17": "High",
    "channel.18": 155500,
    "power.18": "High",
    "channel.19": 155525,
    "power.19": "High",
    "channel.20": 155550,
    "power.20": "High"
}
)";

// The image that OrdinaryProfile describes. Only what differs from ordinaryImage() needs setting,
// so the unset ATIS identity and the remaining channels, 25 kHz apart from 155075, come from
// DefaultImage.
TConfigImage ordinaryBoat() {
    TConfigImage image = ordinaryImage();
    saveIdentity(image, offs::MMSI, "211234560");
    saveBandSelect(image, 1);
    savePrivateChannel(image, 1);
    // Choice 0 is the ON item and sets the bit, so the option byte ends as 01, the value
    // differencesByName() expects to see.
    saveOptionChoice(image, IntWxBit, 0);
    saveDscAtisMode(image, 1);
    // Entries count from 0 while profile keys count from 1: index 2 is "channel.3" and "power.3".
    // Power 1 is Low and 0 is High.
    savePrivateFreq(image, 2, "156025");
    savePower(image, 2, 1);
    // Six blanks unset the entry, which the profile shows as null for "channel.4".
    savePrivateFreq(image, 3, "      ");
    return image;
}
} // namespace

// Checks the profile reader and writer from several sides: against a fixed text, by round trips of
// odd and random images, with variants that must still read, and with faulty texts that must be
// refused at an exact key and line. Most tests start from OrdinaryProfile and ordinaryBoat(), so a
// change to either reaches nearly all of them. Later tests cover files on disk, setting single
// fields and comparing images.
class TestProfile : public QObject {
    Q_OBJECT
private slots:
    // Each direction is held against the fixed text by itself. A round trip alone would not notice
    // a mistake that writer and reader share, such as two swapped words.
    void writesOneFieldPerLineInOrder() {
        QCOMPARE(writeProfile(ordinaryBoat()), OrdinaryProfile);
        QCOMPARE(readProfile(OrdinaryProfile), ordinaryBoat());
    }

    // A vessel's name and notes sit right after the version, only when
    // given, and come back as written: an ordinary profile has neither.
    void labelsComeBack_data() {
        QTest::addColumn<ProfileLabel>("label");
        QTest::addColumn<QByteArray>("lines"); // what follows "version"
        QTest::newRow("none") << ProfileLabel{} << QByteArray();
        QTest::newRow("name") << ProfileLabel{QStringLiteral("Aurora"), std::nullopt}
                              << QByteArray("    \"name\": \"Aurora\",\n");
        // An empty text is not the same as none: the optional holds a value, so the member is
        // written as "" and has to come back as present.
        QTest::newRow("empty notes")
            << ProfileLabel{std::nullopt, QString()} << QByteArray("    \"notes\": \"\",\n");
        // Quotes, line breaks and tabs must be escaped for the text to stay valid JSON on one
        // line, while the accented letter is written as its two UTF-8 bytes, C3 98.
        QTest::newRow("both, quotes, lines and accents")
            << ProfileLabel{QStringLiteral("Øresund \"II\""),
                            QStringLiteral("Refit 2026\nATIS checked\tby Ann")}
            << QByteArray("    \"name\": \"\xC3\x98resund \\\"II\\\"\",\n"
                          "    \"notes\": \"Refit 2026\\nATIS checked\\tby Ann\",\n");
    }
    void labelsComeBack() {
        QFETCH(ProfileLabel, label);
        QFETCH(QByteArray, lines);
        const QByteArray text = writeProfile(ordinaryBoat(), label);
        // The expected text is the ordinary one with the label lines spliced in after the version,
        // so any other change the label caused in the output would fail here. The copy is needed
        // because replace() works in place.
        QCOMPARE(
            text,
            QByteArray(OrdinaryProfile).replace("\"version\": 1,\n", "\"version\": 1,\n" + lines));
        // The image is compared as well, since a label must not alter a single settings byte.
        const ProfileContent back = readProfileContent(text);
        QCOMPARE(back.image, ordinaryBoat());
        QCOMPARE(back.label.name, label.name);
        QCOMPARE(back.label.notes, label.notes);
    }

    void oddImagesComeBack_data() {
        QTest::addColumn<TConfigImage>("image");
        // The exact list matters: a missing key would mean lost bytes, and an extra one would
        // clutter a profile whose plain value already says everything.
        QTest::addColumn<QStringList>("raw"); // the keys under "raw-bytes"
        const TConfigImage ordinary = ordinaryImage();
        QTest::newRow("ordinary") << ordinary << QStringList();
        QTest::newRow("built-in default, mode byte 55") << DefaultImage << QStringList{"mode"};
        // Zero is a proper value for the identities, the band, the options, the mode and the
        // powers, but a channel of 0 kHz is off the frequency grid, and zero differs from the
        // default spare bytes. Hence twenty channels and "spare".
        QTest::newRow("all zero (a short file), identities 000000000") << TConfigImage{} << [] {
            QStringList keys;
            for (int n = 1; n <= 20; ++n)
                keys << QStringLiteral("channel.%1").arg(n);
            return keys << "spare";
        }();
        QTest::newRow("identity with hex letters")
            << patched(ordinary, 0, {0x12, 0xAA, 0xAA, 0xAA, 0xA0}) << QStringList{"mmsi"};
        // An unset identity is written as AA AA AA AA A0. Here the ninth digit is 0 instead of A,
        // so writing "" would bring back a different last byte.
        QTest::newRow("unset identity, only first byte AA")
            << patched(ordinary, 5, {0xAA, 0xAA, 0xAA, 0xAA, 0x00}) << QStringList{"atis-mmsi"};
        // Nine digits fill four and a half bytes, and saving puts 0 in the half left over. The F
        // here would be lost if only 123456789 were written.
        QTest::newRow("identity, low nibble of last byte")
            << patched(ordinary, 0, {0x12, 0x34, 0x56, 0x78, 0x9F}) << QStringList{"mmsi"};
        QTest::newRow("band 12") << patched(ordinary, 10, {12}) << QStringList{"band"};
        QTest::newRow("private channel 5")
            << patched(ordinary, 11, {5}) << QStringList{"private-channel"};
        // FD sets bit 0 and bits 2 to 7. The words for the two options cover bits 0 and 1 only, so
        // the whole byte is added.
        QTest::newRow("option bits 2-7")
            << patched(ordinary, 92, {0xFD}) << QStringList{"option-flags"};
        QTest::newRow("mode 4") << patched(ordinary, 93, {4}) << QStringList{"mode"};
        // Entries are four bytes each from offset 12: three of frequency, then the power. Offset
        // 15 is therefore the power of channel 1, and 88 = 12 + 4 * 19 is the start of channel 20.
        QTest::newRow("power byte 7") << patched(ordinary, 15, {7}) << QStringList{"power.1"};
        // An unset channel is saved as AA AA AA, so these bytes, though they begin with A, cannot
        // be rebuilt from null.
        QTest::newRow("unset by first nibble only")
            << patched(ordinary, 12, {0xA5, 0x00, 0x00}) << QStringList{"channel.1"};
        QTest::newRow("frequency nibble 15")
            << patched(ordinary, 88, {0x15, 0x5F, 0x00}) << QStringList{"channel.20"};
        // The digits read 155080, which is 5 kHz above the first channel and so between two steps
        // of 25.
        QTest::newRow("frequency off the step")
            << patched(ordinary, 16, {0x15, 0x50, 0x80}) << QStringList{"channel.2"};
        QTest::newRow("spare bytes")
            << patched(ordinary, 94, {0x00, 0x01, 0xFF}) << QStringList{"spare"};
        TConfigImage ones;
        ones.fill(0xFF);
        // Also pins the order of the raw keys: "mode" comes before the channels, each channel is
        // followed by its power, and the option byte and spare bytes close the list.
        QTest::newRow("all FF") << ones << [] {
            QStringList keys{"mmsi", "atis-mmsi", "band", "private-channel", "mode"};
            for (int n = 1; n <= 20; ++n)
                keys << QStringLiteral("channel.%1").arg(n) << QStringLiteral("power.%1").arg(n);
            return keys << "option-flags"
                        << "spare";
        }();
    }
    void oddImagesComeBack() {
        QFETCH(TConfigImage, image);
        QFETCH(QStringList, raw);
        const QByteArray text = writeProfile(image);
        // Checked apart from the round trip, which would pass even if every area were written raw.
        QCOMPARE(rawKeys(text), raw);
        QCOMPARE(bytesOf(readProfile(text)), bytesOf(image));
    }

    void randomImagesComeBack() {
        // The fixed seed makes each run try the same images, so a failing round number can be
        // reproduced.
        QRandomGenerator random(20261215);
        for (int round = 0; round < 4000; ++round) {
            const TConfigImage image = randomImage(random);
            const QByteArray text = writeProfile(image);
            TConfigImage back{};
            // Caught here so that the failure shows the round and the whole profile; an exception
            // leaving the test function would tell neither.
            try {
                back = readProfile(text);
            } catch (const ProfileError& e) {
                QFAIL(qPrintable(
                    QStringLiteral("round %1: %2\n%3")
                        .arg(round)
                        .arg(QString::fromStdString(e.what()), QString::fromUtf8(text))));
            }
            // Compared by hand instead of with QCOMPARE so that the message can carry the round
            // and both images in hexadecimal.
            if (back != image)
                QFAIL(qPrintable(QStringLiteral("round %1: %2 came back as %3")
                                     .arg(round)
                                     .arg(QString::fromLatin1(bytesOf(image).toHex()),
                                          QString::fromLatin1(bytesOf(back).toHex()))));
        }
    }

    // Each row is another spelling of OrdinaryProfile, and all of them must give the same image as
    // ordinaryBoat(): line ends, member order, blanks, escapes and number notation carry no
    // meaning.
    void readsWhatEditorsMake_data() {
        QTest::addColumn<QByteArray>("text");
        QByteArray crlf = OrdinaryProfile;
        crlf.replace("\n", "\r\n");
        QTest::newRow("CRLF") << crlf;
        QTest::newRow("byte-order mark, CRLF") << QByteArray("\xEF\xBB\xBF") + crlf;
        QList<QByteArray> lines = OrdinaryProfile.trimmed().split('\n');
        // Drops the two braces, leaving 49 members. Their commas are cut before reversing, because
        // the last member has none and would end up first; join() then puts one between each pair.
        QList<QByteArray> members = lines.mid(1, lines.size() - 2);
        for (QByteArray& m : members)
            if (m.endsWith(','))
                m.chop(1);
        std::reverse(members.begin(), members.end());
        QTest::newRow("keys reversed") << "{" + members.join(",") + "}";
        // Words may come in any case, but keys may not: refusesBadProfiles_data() has "MODE"
        // turned down.
        QTest::newRow("blanks and words in any case")
            << QByteArray(OrdinaryProfile)
                   .replace("\"band\": \"HOLLAND\"", "\t\"band\"  :\n  \"holland\"  ")
                   .replace("\"power.3\": \"Low\"", "\"power.3\":\"LOW\"")
                   .replace("\"int-wx\": \"on\"", "\"int-wx\": \"ON\"");
        QTest::newRow("keys and values written with escapes")
            << QByteArray(OrdinaryProfile)
                   .replace("\"version\"", "\"ver\\u0073ion\"")
                   .replace("\"band\": \"HOLLAND\"", "\"b\\u0061nd\": \"HOLL\\u0041ND\"")
                   .replace("\"mmsi\"", "\"\\u006Dmsi\"");
        // The value counts, not its spelling: 1.55075e5 is 155075 and 15602500E-2 is 156025, both
        // whole numbers.
        QTest::newRow("whole numbers in other notations")
            << QByteArray(OrdinaryProfile)
                   .replace("155075,", "1.55075e5,")
                   .replace("155100,", "155100.000,")
                   .replace("156025,", "15602500E-2,");
        // Pads the text to exactly ProfileSizeLimit bytes, the longest that is accepted.
        // longTextsAreCutShort() tries one byte more.
        QTest::newRow("blanks after the object, up to the size limit") << [] {
            QByteArray text = OrdinaryProfile;
            return text + QByteArray(ProfileSizeLimit - text.size(), ' ');
        }();
    }
    void readsWhatEditorsMake() {
        QFETCH(QByteArray, text);
        QCOMPARE(bytesOf(readProfile(text)), bytesOf(ordinaryBoat()));
    }

    void refusesBadProfiles_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("problem");
        // Guards the table itself: if OrdinaryProfile changes and from no longer occurs, the text
        // would stay valid and the row would test nothing. replace() changes every occurrence, so
        // from must be specific enough, such as "mmsi" with both quotes, which does not match
        // inside "atis-mmsi".
        const auto edit = [](const char* from, const char* to) {
            QByteArray text = OrdinaryProfile;
            Q_ASSERT(text.contains(from));
            return text.replace(from, to);
        };
        const auto withRaw = [](const char* raw) {
            QByteArray text = OrdinaryProfile;
            return text.replace("\"power.20\": \"High\"\n",
                                QByteArray("\"power.20\": \"High\",\n    \"raw-bytes\": {\n") +
                                    raw + "\n    }\n");
        };
        QTest::newRow("misspelt key") << edit("\"mmsi\"", "\"msi\"") << "msi" << 4
                                      << "is not a key of a profile (did you mean \"mmsi\"?)";
        QTest::newRow("letters swapped") << edit("\"band\"", "\"bnad\"") << "bnad" << 6
                                         << "is not a key of a profile (did you mean \"band\"?)";
        QTest::newRow("key in capitals") << edit("\"mode\"", "\"MODE\"") << "MODE" << 10
                                         << "is not a key of a profile (did you mean \"mode\"?)";
        // Several channel keys are one edit away, "channel.20" and "channel.11" among them, so the
        // message offers none rather than pick one.
        QTest::newRow("no single nearest key") << edit("\"channel.20\"", "\"channel.21\"")
                                               << "channel.21" << 49 << "is not a key of a profile";
        QTest::newRow("nothing near")
            << edit("\"mmsi\"", "\"colour\"") << "colour" << 4 << "is not a key of a profile";
        QTest::newRow("escaped control character in a key, shown escaped")
            << edit("\"mmsi\"", "\"mm\\u001bsi\"") << "mm\\u001Bsi" << 4
            << "is not a key of a profile (did you mean \"mmsi\"?)";
        // The key is reported empty because the fault lies inside the key, before it is complete.
        // In the rows below the fault is in a value, so its key is already known.
        QTest::newRow("raw control character in a key")
            << edit("\"mmsi\"", "\"mm\x1B[2Jsi\"") << QString() << 4
            << "a key holds the control character \"\\u001B\", which JSON allows only escaped";
        QTest::newRow("raw tab in a value")
            << edit("\"211234560\"", "\"2112\t34560\"") << "mmsi" << 4
            << "a string holds the control character \"\\t\", which JSON allows only escaped";
        QTest::newRow("raw carriage return in a value")
            << edit("\"HOLLAND\"", "\"HOLLAND\r\"") << "band" << 6
            << "a string holds the control character \"\\r\", which JSON allows only escaped";
        QTest::newRow("string not closed on its line")
            << edit("\"HOLLAND\"", "\"HOLLAND") << "band" << 6
            << "a string runs past the end of its line: its closing \" is missing";
        QTest::newRow("byte-order mark before an identity")
            << edit("\"211234560\"", "\"\\ufeff211234560\"") << "mmsi" << 4
            << "begins with an invisible byte-order mark (\\uFEFF): remove it";
        // The literal is split because a \x escape takes in every hex digit that follows, and the
        // identity starts with one.
        QTest::newRow("byte-order mark bytes before an identity")
            << edit("\"211234560\"", "\"\xEF\xBB\xBF"
                                     "211234560\"")
            << "mmsi" << 4 << "begins with an invisible byte-order mark (\\uFEFF): remove it";
        // One mark at the very start is skipped, as readsWhatEditorsMake_data() shows; a second
        // one counts as text.
        QTest::newRow("a second byte-order mark before the object")
            << "\xEF\xBB\xBF\xEF\xBB\xBF" + OrdinaryProfile << QString() << 1
            << "\"\\uFEFF\" where a value should be";
        // A lone C4 byte followed by N is no UTF-8 sequence; a file saved in a one-byte encoding
        // could hold it.
        QTest::newRow("not UTF-8")
            << edit("\"HOLLAND\"", "\"HOLL\xC4ND\"") << "band" << 6
            << "a string holds bytes that are not UTF-8: save the profile as UTF-8";
        QTest::newRow("half a character")
            << edit("\"HOLLAND\"", "\"\\ud83dHOLLAND\"") << "band" << 6
            << "\\uD83D is half of a character without its other half";
        QTest::newRow("unknown escape")
            << edit("\"HOLLAND\"", "\"C:\\HOLLAND\"") << "band" << 6
            << "\\H is no JSON escape; a backslash itself is written \\\\";
        // Also takes off the comma that would now be a trailing one, so the text stays valid JSON
        // and only the missing key is wrong. The line given is that of the closing brace, which
        // has moved up to 50.
        QTest::newRow("missing key")
            << edit("    \"power.20\": \"High\"\n", "")
                   .replace("\"channel.20\": 155550,", "\"channel.20\": 155550")
            << "power.20" << 50 << "is missing";
        // Renaming "atis-mmsi" makes a second "mmsi" and leaves a key missing too. The repeated
        // key is what must be reported, at its second place.
        QTest::newRow("key twice")
            << edit("\"atis-mmsi\"", "\"mmsi\"") << "mmsi" << 5 << "appears twice";
        QTest::newRow("frequency as a string")
            << edit("156025,", "\"156025\",") << "channel.3" << 15
            << "must be a whole number of kHz, or null when unset";
        QTest::newRow("frequency with a fraction")
            << edit("156025,", "156025.5,") << "channel.3" << 15
            << "must be a whole number of kHz, or null when unset";
        QTest::newRow("identity as a number") << edit("\"211234560\"", "211234560") << "mmsi" << 4
                                              << "must be a string of 9 digits, or \"\" when unset";
        QTest::newRow("identity of five digits") << edit("\"211234560\"", "\"21123\"") << "mmsi"
                                                 << 4 << "must be 9 digits, or \"\" when unset";
        QTest::newRow("identity with a letter") << edit("\"211234560\"", "\"21123456X\"") << "mmsi"
                                                << 4 << "must be 9 digits, or \"\" when unset";
        const QString grid = QStringLiteral(
            "must be a multiple of 25 kHz from 155075 to 163025, or null when unset");
        QTest::newRow("off the step") << edit("156025,", "155090,") << "channel.3" << 15 << grid;
        // 163050 is one step above the highest channel, so it passes the step rule and fails only
        // the range.
        QTest::newRow("out of range") << edit("156025,", "163050,") << "channel.3" << 15 << grid;
        // This and the next two rows are numbers that do not fit an integer: 1e308 fits only a
        // double, 2^63 is one more than a signed 64-bit integer holds, and 1e999 exceeds even a
        // double. All must get the same message as any frequency out of range.
        QTest::newRow("1e308") << edit("156025,", "1e308,") << "channel.3" << 15 << grid;
        QTest::newRow("2^63") << edit("156025,", "9223372036854775808,") << "channel.3" << 15
                              << grid;
        QTest::newRow("beyond a double") << edit("156025,", "1e999,") << "channel.3" << 15 << grid;
        QTest::newRow("negative") << edit("156025,", "-156025,") << "channel.3" << 15 << grid;
        QTest::newRow("hexadecimal number")
            << edit("156025,", "0x25d63,") << "channel.3" << 15
            << "\"0x25d63\" is no JSON number: write it in decimal digits, as 156025";
        QTest::newRow("leading zero")
            << edit("156025,", "0156025,") << "channel.3" << 15
            << "\"0156025\" is no JSON number: write it in decimal digits, as 156025";
        QTest::newRow("plus sign")
            << edit("156025,", "+156025,") << "channel.3" << 15
            << "\"+156025\" is no JSON number: write it in decimal digits, as 156025";
        QTest::newRow("unquoted word")
            << edit("\"HOLLAND\"", "HOLLAND") << "band" << 6
            << "\"HOLLAND\" is no JSON value: text goes between double quotes";
        QTest::newRow("no such band")
            << edit("\"HOLLAND\"", "\"HOLAND\"") << "band" << 6
            << "must be one of \"INT\", \"HOLLAND\", \"USA\", \"UK\", \"BELGIUM\", \"NORWAY\", "
               "\"SWEDEN\", \"DENMARK\", \"FINLAND\"";
        QTest::newRow("no such power")
            << edit("\"Low\"", "\"Medium\"") << "power.3" << 16 << "must be \"Low\" or \"High\"";
        QTest::newRow("option as true") << edit("\"int-wx\": \"on\"", "\"int-wx\": true")
                                        << "int-wx" << 8 << "must be a string";
        QTest::newRow("name as a number")
            << edit("\"version\": 1,", "\"version\": 1,\n\"name\": 7,") << "name" << 4
            << "must be a string";
        QTest::newRow("later version") << edit("\"version\": 1", "\"version\": 2") << "version" << 3
                                       << "is 2, from a later release; this one reads version 1";
        QTest::newRow("other format") << edit("Veskal Radio profile", "something else") << "format"
                                      << 2 << "must be \"Veskal Radio profile\"";
        QTest::newRow("missing comma") << edit("\"DSC ONLY\",", "\"DSC ONLY\"") << QString() << 10
                                       << "a comma (,) or } must follow the value of \"mode\"";
        // The line is that of the comma, 51, not that of the brace after it.
        QTest::newRow("trailing comma, on its own line")
            << edit("\"power.20\": \"High\"\n", "\"power.20\": \"High\"\n,\n") << QString() << 51
            << "a comma must not follow the last member: remove it";
        QTest::newRow("trailing comma in a list")
            << edit("\"version\": 1,", "\"version\": 1,\n\"notes\": [\"a\",\n],") << QString() << 4
            << "a comma must not follow the last item: remove it";
        // %1 takes the comment marker found in the text, so the four rows below share one message.
        const QString comments =
            QStringLiteral("JSON has no comments (%1): write remarks in the profile's \"notes\"");
        QTest::newRow("line comment")
            << edit("\"version\": 1,\n", "\"version\": 1,\n    // the Aurora\n") << QString() << 4
            << comments.arg("//");
        QTest::newRow("block comment after a value")
            << edit("\"DSC ONLY\",", "\"DSC ONLY\" /* for now */,") << QString() << 10
            << comments.arg("/*");
        QTest::newRow("hash comment before the object")
            << "# Aurora\n" + OrdinaryProfile << QString() << 1 << comments.arg("#");
        QTest::newRow("comment after the object") << OrdinaryProfile + "// end\n"
                                                  << QString() << 52 << comments.arg("//");
        QTest::newRow("curly quotes")
            << edit("\"band\"", "\u201Cband\u201D") << QString() << 6
            << "\u201C is a curly quote: JSON takes only straight double quotes (\")";
        QTest::newRow("single quotes") << edit("\"band\"", "'band'") << QString() << 6
                                       << "JSON takes double quotes (\"), not single quotes (')";
        QTest::newRow("unquoted key") << edit("\"band\"", "band") << QString() << 6
                                      << "the key \"band\" must be between double quotes";
        QTest::newRow("text after the object")
            << OrdinaryProfile + "}\n"
            << QString() << 52 << "\"}\" follows the object's closing }";
        // The text ends right after the colon, so the key is known and no value follows.
        QTest::newRow("cut short") << OrdinaryProfile.left(OrdinaryProfile.indexOf("\"HOLLAND\""))
                                   << "band" << 6 << "the text ends where a value should be";
        QTest::newRow("empty") << QByteArray(" \r\n") << QString() << 2 << "the text is empty";
        // The depth limit has to stop the reader long before the 100000th bracket; one that
        // recursed for each level could run out of stack.
        QTest::newRow("nested beyond reason")
            << edit("\"version\": 1,",
                    "\"version\": 1, \"notes\": " + QByteArray(100000, '[') + ",")
            << QString() << 3 << "objects and lists nest more than 64 deep";
        QTest::newRow("name as a list") << edit("\"version\": 1,", "\"version\": 1, \"name\": [],")
                                        << "name" << 3 << "must be a string";
        QTest::newRow("not an object")
            << QByteArray("[1]") << QString() << 1 << "a profile is one object, { ... }";
        // Byte 0C is 12, beyond the last band, and shows as "FINLAND", while the profile says
        // "HOLLAND". The fault is put on the value's line, 6, not on that of the raw bytes, since
        // the value is what people edit.
        QTest::newRow("bytes the value does not show")
            << withRaw("        \"band\": \"0C\"") << "band" << 6
            << "does not match its bytes under \"raw-bytes\", which show \"FINLAND\"";
        // FC has bit 0 clear, which means off, while the profile says "on". Bit 1 is clear as well
        // and agrees with "swap-band".
        QTest::newRow("option against the option byte")
            << withRaw("        \"option-flags\": \"FC\"") << "int-wx" << 8
            << "does not match its bytes under \"raw-bytes\", which show \"off\"";
        QTest::newRow("unknown byte area")
            << withRaw("        \"checksum\": \"00\"") << "raw-bytes.checksum" << 52
            << "is not a byte area of a profile";
        QTest::newRow("short raw bytes")
            << withRaw("        \"spare\": \"0000\"") << "raw-bytes.spare" << 52
            << "must be 3 bytes in hexadecimal";
        QTest::newRow("raw bytes not hex")
            << withRaw("        \"spare\": \"00GG00\"") << "raw-bytes.spare" << 52
            << "must be 3 bytes in hexadecimal";
    }
    void refusesBadProfiles() {
        QFETCH(QByteArray, text);
        QFETCH(QString, key);
        QFETCH(int, line);
        QFETCH(QString, problem);
        try {
            readProfile(text);
            // QFAIL returns from the function instead of throwing, so it is not caught by the
            // handler below.
            QFAIL("the profile was read");
        } catch (const ProfileError& e) {
            QCOMPARE(e.key, key);
            QCOMPARE(e.line, line);
            QCOMPARE(e.problem, problem);
            const QString what = QString::fromStdString(e.what());
            // Compared without case because the word may open the sentence, when no file is named,
            // or follow the file's name.
            QVERIFY(what.contains(QStringLiteral("line %1").arg(line), Qt::CaseInsensitive));
            // Nothing from the text reaches a terminal raw.
            QVERIFY2(std::none_of(what.begin(), what.end(),
                                  [](QChar c) { return c.category() == QChar::Other_Control; }),
                     qPrintable(what.toUtf8().toPercentEncoding(" \"\\:,.()")));
        }
    }

    // However long a key or text, the message quotes a few words of it and
    // no more, and a text no profile can be is refused before it is read.
    void longTextsAreCutShort() {
        QByteArray longKey = OrdinaryProfile;
        // Half a million letters stay below the size limit, so the key is really read and refused
        // as unknown, not turned away for the text's length.
        longKey.replace("\"mmsi\"", "\"" + QByteArray(500000, 'x') + "\"");
        try {
            readProfile(longKey);
            QFAIL("the profile was read");
        } catch (const ProfileError& e) {
            // The key is cut in the exception itself, to 40 characters and an ellipsis, so callers
            // that show it alone are covered too.
            QCOMPARE(e.key, QString(40, QLatin1Char('x')) + QChar(0x2026));
            QCOMPARE(e.line, 4);
            QVERIFY(std::strlen(e.what()) < 120);
        }
        // A length of -1 asks for no cut. Besides control characters, the right-to-left override
        // U+202E is escaped, as it would reorder the text around it on screen.
        QCOMPARE(shownText(QStringLiteral("a\x1B[31mb\u202Ec\r\n"), -1),
                 QStringLiteral("a\\u001B[31mb\\u202Ec\\r\\n"));
        // The limit counts whole characters: the ship takes two UTF-16 units but counts as one, so
        // ship, blank and A make three and no surrogate pair is split.
        QCOMPARE(quotedText(QStringLiteral("\U0001F6A2 Aurora"), 3),
                 QStringLiteral("\"\U0001F6A2 A\u2026\""));

        QByteArray huge = OrdinaryProfile;
        // Blanks alone bring the text to one byte over the limit, so nothing but its size can be
        // the reason to refuse it.
        huge += QByteArray(ProfileSizeLimit + 1 - huge.size(), ' ');
        try {
            readProfile(huge);
            QFAIL("the text was read");
        } catch (const ProfileError& e) {
            QCOMPARE(e.line, 0);
            QCOMPARE(e.problem,
                     "the text is 1048577 bytes long, more than a profile can be (1 MiB)");
            QCOMPARE(QString::fromUtf8(e.what()), e.problem);
        }
        // A file's name is escaped too, and a fault without a line names none.
        QCOMPARE(QString::fromUtf8(ProfileError({}, 0, "is odd", "boat.json").what()),
                 "File \"boat.json\": is odd");
        QCOMPARE(QString::fromUtf8(ProfileError("mmsi", 4, "is odd", "\x1B]0;boat.json").what()),
                 "File \"\\u001B]0;boat.json\", line 4, key \"mmsi\": is odd");
    }

    void settingsFilesOnDisk() {
        QTemporaryDir dir;
        // The file is closed, and so flushed, when the lambda ends, before anything reads it back.
        const auto write = [&](const QString& name, const QByteArray& bytes) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        const auto read = [&](const QString& name) {
            return readSettingsDocument(dir.filePath(name), ContentRule::NamedFile);
        };
        // A file that does not exist gives an empty result, not an exception, so callers can tell
        // it from one with bad content.
        QVERIFY(!read("none.json"));

        write("boat.json", "\xEF\xBB\xBF" + OrdinaryProfile);
        const auto boat = read("boat.json");
        QVERIFY(boat);
        QCOMPARE(boat->form, SettingsForm::Profile);
        QCOMPARE(boat->image, ordinaryBoat());

        // A short or long file the user names is no settings file: refused,
        // never taken for image bytes.
        write("short.json", QByteArray::fromHex("0011223344"));
        // 97 + 103 = 200 bytes that begin with a complete image: the exact size is required, not
        // just enough bytes.
        write("long.dat", bytesOf(ordinaryBoat()) + QByteArray(103, '\x7F'));
        for (const char* name : {"short.json", "long.dat"}) {
            try {
                read(name);
                QFAIL("a file of the wrong size was read as an image");
            } catch (const SettingsContentError& e) {
                QCOMPARE(e.path, dir.filePath(name));
            }
        }

        // The name ends in .dat but the content is a profile, and the error is a profile's: the
        // content decides how a file is read, not its name.
        write("bad.dat", QByteArray(OrdinaryProfile).replace("\"band\"", "\"bnad\""));
        try {
            read("bad.dat");
            QFAIL("the bad profile was read");
        } catch (const ProfileError& e) {
            QCOMPARE(e.file, dir.filePath("bad.dat"));
            QCOMPARE(QString::fromStdString(e.what()),
                     QStringLiteral("File \"%1\", line 6, key \"bnad\": is not a key of a profile "
                                    "(did you mean \"band\"?)")
                         .arg(dir.filePath("bad.dat")));
        }

        // Here the caller's form decides what is written. Both files are then compared as raw
        // bytes, so the reader cannot hide a fault of the writer.
        saveSettingsFile(dir.filePath("out.json"), ordinaryBoat(), SettingsForm::Profile);
        saveSettingsFile(dir.filePath("out.dat"), ordinaryBoat(), SettingsForm::Image);
        QFile profile(dir.filePath("out.json"));
        QVERIFY(profile.open(QIODevice::ReadOnly));
        QCOMPARE(profile.readAll(), OrdinaryProfile);
        QFile raw(dir.filePath("out.dat"));
        QVERIFY(raw.open(QIODevice::ReadOnly));
        QCOMPARE(raw.readAll(), bytesOf(ordinaryBoat()));

        // Only a new file goes by its name: the .json ending means a profile and the others tried
        // here an image. A file called just "json" has no such ending.
        QCOMPARE(formForNewFile(dir.filePath("new.json")), SettingsForm::Profile);
        QCOMPARE(formForNewFile(dir.filePath("new.Dat")), SettingsForm::Image);
        QCOMPARE(formForNewFile(dir.filePath("json")), SettingsForm::Image);
    }

    void setFields_data() {
        QTest::addColumn<QString>("assignment");
        QTest::addColumn<QString>("problem");    // empty: accepted
        QTest::addColumn<QByteArray>("changed"); // "offset:hex" of the bytes written
        // The nine digits are packed two to a byte and filled up with a 0: 21 12 34 56 00. An
        // unset identity has nine A digits in their place.
        QTest::newRow("mmsi") << "mmsi=211234560" << QString() << QByteArray("0:2112345600");
        QTest::newRow("mmsi unset") << "mmsi=" << QString() << QByteArray("0:AAAAAAAAA0");
        QTest::newRow("mmsi short") << "mmsi=21123" << IdentityMessage << QByteArray();
        QTest::newRow("atis letters") << "atis-mmsi=2112345X0" << IdentityMessage << QByteArray();
        QTest::newRow("band") << "band=HOLLAND" << QString() << QByteArray("10:01");
        QTest::newRow("band lower case") << "band=finland" << QString() << QByteArray("10:08");
        // Channel 3 is entry 2, at 12 + 4 * 2 = 20, and its power is three bytes on, at 23.
        QTest::newRow("channel") << "channel.3=156025" << QString() << QByteArray("20:156025");
        QTest::newRow("channel unset") << "channel.20=" << QString() << QByteArray("88:AAAAAA");
        // Three faults have three messages: too few digits, a number between steps, and a number
        // outside the range, which seven digits come under.
        QTest::newRow("channel short") << "channel.3=1560" << FreqMessage << QByteArray();
        QTest::newRow("channel off step") << "channel.3=156030" << FreqStepMessage << QByteArray();
        QTest::newRow("channel seven digits")
            << "channel.3=1560250" << FreqRangeMessage << QByteArray();
        QTest::newRow("channel 21")
            << "channel.21=156025" << QString("no such key") << QByteArray();
        QTest::newRow("key mistyped")
            << "chanel.5=157000" << QString("no such key (did you mean \"channel.5\"?);")
            << QByteArray();
        QTest::newRow("power") << "power.3=Low" << QString() << QByteArray("23:01");
        // Power is set by its word; the byte value 1 is not accepted in place of Low.
        QTest::newRow("power bad")
            << "power.3=1" << QString("must be \"Low\" or \"High\"") << QByteArray();
        // The option byte starts at 0, so switching on the swap alone leaves just bit 1, giving
        // 02.
        QTest::newRow("swap") << "swap-band=on" << QString() << QByteArray("92:02");
        QTest::newRow("mode") << "mode=ATIS ONLY" << QString() << QByteArray("93:02");
        QTest::newRow("private") << "private-channel=Enable" << QString() << QByteArray("11:01");
    }
    void setFields() {
        QFETCH(QString, assignment);
        QFETCH(QString, problem);
        QFETCH(QByteArray, changed);
        TConfigImage image{};
        // Splits at the first equals sign. An empty rest, as in "mmsi=", is a value too and means
        // unset.
        const qsizetype eq = assignment.indexOf(QLatin1Char('='));
        const auto result = applyFieldValue(image, assignment.left(eq), assignment.mid(eq + 1));
        if (!problem.isEmpty()) {
            QVERIFY(result.has_value());
            // Only the beginning is compared, because the message for an unknown key goes on after
            // the words given in the table.
            QVERIFY2(result->startsWith(problem), qPrintable(*result));
            // A refused value must leave the image untouched, not half written.
            QCOMPARE(image, TConfigImage{});
            return;
        }
        QCOMPARE(result, std::nullopt);
        const QList<QByteArray> parts = changed.split(':');
        // All zero but for the named bytes, so the comparison also catches a write outside the
        // field's own area.
        const TConfigImage expected = [&] {
            TConfigImage e{};
            const QByteArray bytes = QByteArray::fromHex(parts[1]);
            std::copy(bytes.begin(), bytes.end(), e.begin() + parts[0].toInt());
            return e;
        }();
        QCOMPARE(bytesOf(image).toHex(), bytesOf(expected).toHex());
        // What was set reads back as the same text.
        QCOMPARE(fieldValueText(image, assignment.left(eq)).toUpper(),
                 assignment.mid(eq + 1).toUpper());
    }

    void differencesByName() {
        TConfigImage a = ordinaryBoat();
        TConfigImage b = a;
        QVERIFY(differences(a, b).isEmpty());
        saveIdentity(b, offs::ATIS_MMSI, "244123456");
        // Both bytes read as Low, so the words alone would show no difference; the bytes are added
        // to tell the two sides apart.
        savePower(b, 2, 7); // shown as Low on both sides
        // Bit 7 belongs to neither option, so the change appears as the whole byte, 01 against 81,
        // and not under "int-wx" or "swap-band".
        b[offs::OptionFlags] |= 0x80;
        b[offs::Spare + 2] = 0;
        const QList<FieldDifference> found = differences(a, b);
        // Four changes give four entries, in the order in which a profile lists its keys and raw
        // bytes, whatever the order they were made in.
        QCOMPARE(found.size(), 4);
        QCOMPARE(found[0].key, "atis-mmsi");
        QCOMPARE(found[0].first, "");
        QCOMPARE(found[0].second, "244123456");
        QCOMPARE(found[1].key, "power.3");
        QCOMPARE(found[1].first, "Low (bytes 01)");
        QCOMPARE(found[1].second, "Low (bytes 07)");
        QCOMPARE(found[2].key, "option-flags");
        QCOMPARE(found[2].first, "01");
        QCOMPARE(found[2].second, "81");
        QCOMPARE(found[3].key, "spare");
        QCOMPARE(found[3].second, "555500");
    }
};

// No test here creates a widget, so a core application is enough and the tests run without a
// display.
QTEST_GUILESS_MAIN(TestProfile)
#include "test_profile.moc"
