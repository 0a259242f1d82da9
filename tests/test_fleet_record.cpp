// SPDX-License-Identifier: GPL-3.0-or-later
// The record of what fleet wrote last: written and read back in the sheet's
// order, a name's two hashes while a write is under way, and every text
// that is not the record's refused, naming its line.

#include "fleet_record.h"
#include "test_files.h"

#include <QTemporaryDir>
#include <QTest>

class TestFleetRecord : public QObject {
    Q_OBJECT
private slots:
    void writtenAndReadBackInOrder() {
        QTemporaryDir dir;
        QCOMPARE(readFleetRecord(dir.path()).fault, FleetRecordFault::Missing);
        const FleetRecord record{{QStringLiteral("zephyr.json"), fleetRecordHash("z")},
                                 {QStringLiteral("Ωmega.json"), fleetRecordHash("o")},
                                 {QStringLiteral("Ωmega.json"), fleetRecordHash("O")},
                                 {QStringLiteral("aurora.json"), fleetRecordHash("a")}};
        writeFleetRecord(dir.path(), record);
        // The form sha256sum reads: the hash of "a" is a well-known value.
        QVERIFY(fileBytes(fleetRecordPath(dir.path()))
                    .endsWith("ca978112ca1bbdcafac231b39a23dc4da786eff8147c4e72b9807785afee48bb  "
                              "aurora.json\n"));
        const FleetRecordReading read = readFleetRecord(dir.path());
        QVERIFY(read.sound());
        QCOMPARE(read.record.size(), record.size());
        for (std::size_t i = 0; i < record.size(); ++i) {
            QCOMPARE(read.record.at(i).fileName, record[i].fileName);
            QCOMPARE(read.record.at(i).sha256, record[i].sha256);
        }
        // Either hash of a name is fleet's; each name once, in order.
        QVERIFY(read.holds(QStringLiteral("Ωmega.json"), fleetRecordHash("o")));
        QVERIFY(read.holds(QStringLiteral("Ωmega.json"), fleetRecordHash("O")));
        QVERIFY(!read.holds(QStringLiteral("aurora.json"), fleetRecordHash("z")));
        QCOMPARE(read.fileNames(),
                 (std::vector<QString>{QStringLiteral("zephyr.json"), QStringLiteral("Ωmega.json"),
                                       QStringLiteral("aurora.json")}));
    }

    void anyLineOutOfFormDamagesIt_data() {
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<QString>("reason");
        QTest::newRow("cut off") << QByteArray("ca97811")
                                 << QStringLiteral("is damaged at line 3: the line is cut off");
        QTest::newRow("edited by hand")
            << QByteArray("# my note\n")
            << QStringLiteral("is damaged at line 2: it is not a SHA-256 and a profile's name");
        QTest::newRow("a path, not a name")
            << fleetRecordHash("b") + "  ../boat.json\n"
            << QStringLiteral("is damaged at line 2: it is not a SHA-256 and a profile's name");
        QTest::newRow("not UTF-8")
            << fleetRecordHash("b") + "  \xff.json\n"
            << QStringLiteral("is damaged at line 2: it is not a SHA-256 and a profile's name");
    }
    void anyLineOutOfFormDamagesIt() {
        QFETCH(QByteArray, tail);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        // A line out of form in the middle, or a last line without its end.
        const QByteArray text = tail.endsWith('\n')
                                    ? fleetRecordHash("a") + "  aurora.json\n" + tail +
                                          fleetRecordHash("c") + "  cirrus.json\n"
                                    : fleetRecordHash("a") + "  aurora.json\n" +
                                          fleetRecordHash("c") + "  cirrus.json\n" + tail;
        writeFileBytes(fleetRecordPath(dir.path()), text);
        const FleetRecordReading read = readFleetRecord(dir.path());
        QCOMPARE(read.fault, FleetRecordFault::Damaged);
        QCOMPARE(read.reason, reason);
        QVERIFY(read.record.empty());
        QVERIFY(read.placeUsable());
    }
};

QTEST_GUILESS_MAIN(TestFleetRecord)
#include "test_fleet_record.moc"
