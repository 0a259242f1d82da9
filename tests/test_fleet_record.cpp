// SPDX-License-Identifier: GPL-3.0-or-later
// The record of what fleet wrote last: written and read back in the sheet's
// order, and read only as far as its lines keep their form.

#include "fleet_record.h"
#include "test_files.h"

#include <QTemporaryDir>
#include <QTest>

class TestFleetRecord : public QObject {
    Q_OBJECT
private slots:
    void writtenAndReadBackInOrder() {
        QTemporaryDir dir;
        QVERIFY(!readFleetRecord(dir.path()).has_value());
        const FleetRecord record{{QStringLiteral("zephyr.json"), fleetRecordHash("z")},
                                 {QStringLiteral("Ωmega.json"), fleetRecordHash("o")},
                                 {QStringLiteral("aurora.json"), fleetRecordHash("a")}};
        writeFleetRecord(dir.path(), record);
        // The form sha256sum reads: the hash of "a" is a well-known value.
        QVERIFY(fileBytes(fleetRecordPath(dir.path()))
                    .endsWith("ca978112ca1bbdcafac231b39a23dc4da786eff8147c4e72b9807785afee48bb  "
                              "aurora.json\n"));
        const std::optional<FleetRecord> read = readFleetRecord(dir.path());
        QVERIFY(read.has_value());
        QCOMPARE(read->size(), record.size());
        for (std::size_t i = 0; i < record.size(); ++i) {
            QCOMPARE(read->at(i).fileName, record[i].fileName);
            QCOMPARE(read->at(i).sha256, record[i].sha256);
        }
    }

    void readUpToTheFirstLineOutOfForm_data() {
        QTest::addColumn<QByteArray>("tail");
        QTest::newRow("cut off") << QByteArray("ca97811");
        QTest::newRow("edited by hand") << QByteArray("# my note\n");
        QTest::newRow("a path, not a name") << fleetRecordHash("b") + "  ../boat.json\n";
    }
    void readUpToTheFirstLineOutOfForm() {
        QFETCH(QByteArray, tail);
        QTemporaryDir dir;
        writeFileBytes(fleetRecordPath(dir.path()), fleetRecordHash("a") + "  aurora.json\n" +
                                                        tail + fleetRecordHash("c") +
                                                        "  cirrus.json\n");
        const std::optional<FleetRecord> read = readFleetRecord(dir.path());
        QVERIFY(read.has_value());
        QCOMPARE(read->size(), std::size_t(1));
        QCOMPARE(read->front().fileName, QStringLiteral("aurora.json"));
    }
};

QTEST_GUILESS_MAIN(TestFleetRecord)
#include "test_fleet_record.moc"
