// SPDX-License-Identifier: GPL-3.0-or-later
// The kind and flag of an MMSI, from its digits and the bundled table of
// Maritime Identification Digits, and the warning for one no ship's radio
// should carry.

#include "mmsi_identity.h"

#include <QTest>

// Checks mmsiDescription and mmsiWarning against one table of numbers, and midCountry directly at
// the ends of the list of MIDs. Qt Test pairs kindAndFlag with kindAndFlag_data by name and runs
// it once per row.
class TestMmsiIdentity : public QObject {
    Q_OBJECT
private slots:
    void kindAndFlag_data() {
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("warned");
        // The digits also name the row, so a failure shows which number it was. The description is
        // read as UTF-8 for the ç of Curaçao.
        const auto row = [](const char* digits, const char* description, bool warned) {
            QTest::newRow(digits) << QString::fromLatin1(digits) << QString::fromUtf8(description)
                                  << warned;
        };
        row("211234560", "ship station, Germany", false);
        row("232000001", "ship station, United Kingdom", false);
        row("306123456",
            "ship station, Netherlands - Bonaire, Sint Eustatius and Saba; Curaçao; Sint Maarten "
            "(Dutch part)",
            false);
        row("775999999", "ship station, Venezuela", false);
        // The form is still that of a ship station, but the MID has no country: 200 lies just
        // below the first, 335 is a gap within the range.
        row("200123456", "ship station, MID 200 not allocated", true);
        row("335123456", "ship station, MID 335 not allocated", true);
        // Here MID 211 follows a prefix (0, 00, 111, 8, 99, 98), so its offset differs by kind.
        row("021112345", "group of ship stations, Germany", true);
        row("002111234", "coast station, Germany", true);
        row("111211123", "SAR aircraft, Germany", true);
        row("821112345", "handheld VHF, Germany", true);
        row("992111234", "AIS aid to navigation, Germany", true);
        row("982111234", "craft of a parent ship, Germany", true);
        row("970123456", "AIS-SART", true);
        row("972010001", "man-overboard device", true);
        row("974123456", "EPIRB-AIS", true);
        row("123456789", "no MMSI format", true);
        row("921234560", "no MMSI format", true);
        // Eight digits, none, or letters among them give neither description nor warning, unlike
        // nine digits of no known format.
        row("21123456", "", false);
        row("", "", false);
        row("21AB34560", "", false);
    }
    void kindAndFlag() {
        QFETCH(QString, digits);
        QFETCH(QString, description);
        QFETCH(bool, warned);
        QCOMPARE(mmsiDescription(digits), description);
        const std::optional<QString> warning = mmsiWarning(digits);
        QCOMPARE(warning.has_value(), warned);
        if (warning)
            QVERIFY2(warning->startsWith(digits), qPrintable(*warning));
    }

    // The whole table is there: its first and last MID, none beyond.
    void tableIsComplete() {
        QCOMPARE(midCountry(201), QStringLiteral("Albania"));
        QCOMPARE(midCountry(211), QStringLiteral("Germany"));
        QCOMPARE(midCountry(775), QStringLiteral("Venezuela"));
        // QString() compares equal to any empty string, null or not.
        QCOMPARE(midCountry(200), QString());
        QCOMPARE(midCountry(776), QString());
    }
};

QTEST_GUILESS_MAIN(TestMmsiIdentity)
#include "test_mmsi_identity.moc"
