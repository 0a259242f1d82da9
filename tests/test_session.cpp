// SPDX-License-Identifier: GPL-3.0-or-later
// The session steps of the core that need no port: where the image comes
// from and what start-up makes of it.

#include "session.h"
#include "settings_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(TConfigImage)

namespace {
TConfigImage withBytes(TConfigImage image, std::initializer_list<std::pair<int, int>> bytes) {
    for (const auto& [at, value] : bytes)
        image[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(value);
    return image;
}

// The power byte of each entry.
int power(int entry) {
    return static_cast<int>(entryOffset(entry) + offs::EntryPower);
}
} // namespace

class TestSession : public QObject {
    Q_OBJECT
private slots:
    void normalisedAtStart_data() {
        QTest::addColumn<TConfigImage>("image");
        QTest::addColumn<TConfigImage>("expected");
        QTest::newRow("default: the mode byte 0x55 becomes 3")
            << DefaultImage << withBytes(DefaultImage, {{93, 3}});
        // Private channel 5, flags and entries 5-19 stay out of range.
        const TConfigImage damaged = withBytes(DefaultImage, {{10, 12},
                                                              {11, 5},
                                                              {92, 0xFF},
                                                              {93, 2},
                                                              {power(0), 7},
                                                              {power(4), 0x80},
                                                              {power(5), 9},
                                                              {power(19), 2}});
        QTest::newRow("band 12, power 7 and 0x80 in entries 0-4")
            << damaged << withBytes(damaged, {{10, 8}, {power(0), 1}, {power(4), 1}});
        const TConfigImage inRange = withBytes(
            TConfigImage{}, {{10, 8}, {93, 3}, {power(1), 1}, {94, 0x77}, {95, 0x88}, {96, 0x99}});
        QTest::newRow("in range: unchanged, zero power stays 0") << inRange << inRange;
        QTest::newRow("mode 4") << withBytes(TConfigImage{}, {{93, 4}})
                                << withBytes(TConfigImage{}, {{93, 3}});
    }
    void normalisedAtStart() {
        QFETCH(TConfigImage, image);
        QFETCH(TConfigImage, expected);
        QCOMPARE(::normalisedAtStart(image), expected);
    }

    // A missing file gives the default image; a short default file fills
    // only its own bytes over what the image held. A named file that does
    // not exist yet keeps the form its name asks for; one that does takes
    // the form of its content.
    void loadSettingsOrDefault() {
        QTemporaryDir dir;
        SettingsSource source = settingsSource(dir.filePath(QStringLiteral("Veskal")), {});
        QCOMPARE(source.path, dir.filePath(QStringLiteral("Veskal.Dat")));
        QCOMPARE(source.rule, ContentRule::DefaultFile);
        TConfigImage image{};
        ::loadSettingsOrDefault(source, image);
        QCOMPARE(image, DefaultImage);

        QFile file(source.path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromHex("1234"));
        file.close();
        image.fill(0x5A);
        ::loadSettingsOrDefault(source, image);
        TConfigImage expected;
        expected.fill(0x5A);
        QCOMPARE(image, withBytes(expected, {{0, 0x12}, {1, 0x34}}));
        QCOMPARE(source.form, SettingsForm::Image);

        const QString named = dir.filePath(QStringLiteral("boat.json"));
        SettingsSource profile = settingsSource(dir.filePath(QStringLiteral("Veskal")), named);
        QCOMPARE(profile.rule, ContentRule::NamedFile);
        QCOMPARE(profile.path, named);
        QCOMPARE(profile.form, SettingsForm::Profile);
        ::loadSettingsOrDefault(profile, image);
        QCOMPARE(image, DefaultImage);
        QCOMPARE(profile.form, SettingsForm::Profile);

        // An image under a profile's name is kept as an image.
        QFile image97(named);
        QVERIFY(image97.open(QIODevice::WriteOnly));
        image97.write(QByteArray(97, '\x11'));
        image97.close();
        ::loadSettingsOrDefault(profile, image);
        QCOMPARE(profile.form, SettingsForm::Image);
        QCOMPARE(image[0], std::uint8_t{0x11});
    }

    // A named profile's vessel name and notes are not in the image: the
    // save at the end writes them back with the image's new values.
    void aProfilesNameAndNotesOutliveTheSave() {
        QTemporaryDir dir;
        const QString named = dir.filePath(QStringLiteral("aurora.json"));
        const ProfileLabel label{QStringLiteral("Aurora"), QStringLiteral("berth 12")};
        QFile file(named);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(writeProfile(DefaultImage, label));
        file.close();

        SettingsSource source = settingsSource(dir.filePath(QStringLiteral("Veskal")), named);
        TConfigImage image{};
        ::loadSettingsOrDefault(source, image);
        QCOMPARE(source.label.name, label.name);
        image[0] = 0x21;
        saveSettingsOrCopy(source, image);

        QVERIFY(file.open(QIODevice::ReadOnly));
        const ProfileContent saved = readProfileContent(file.readAll());
        QCOMPARE(saved.image, image);
        QCOMPARE(saved.label.name, label.name);
        QCOMPARE(saved.label.notes, label.notes);
    }
};

QTEST_GUILESS_MAIN(TestSession)
#include "test_session.moc"
