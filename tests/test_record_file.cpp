// SPDX-License-Identifier: GPL-3.0-or-later
// The record that only grows: what an interruption left at its end is put
// right when it is opened again, every line before it is kept, and a new
// line never joins a torn one.

#include "record_file.h"
#include "test_files.h"

#include <QTemporaryDir>
#include <QTest>

#include <optional>

// Runs RecordFile on real files in temporary folders and compares their exact bytes. Each data row
// gives the bytes found on disk, the header passed in, the bytes expected once "x" is appended,
// and whether repair() has something to report. The same path is then opened a second time, so a
// repair must leave a file that needs no other. A separate case covers a path whose folder does
// not exist.
class TestRecordFile : public QObject {
    Q_OBJECT
private slots:
    void openingPutsTheEndRight_data() {
        QTest::addColumn<std::optional<QByteArray>>("held"); // nullopt: no file yet
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<bool>("repaired");
        const QByteArray h = "time,name";
        const QByteArray bom = "\xEF\xBB\xBF";
        using Held = std::optional<QByteArray>;
        QTest::newRow("new") << Held() << h << QByteArray("time,name\nx\n") << false;
        QTest::newRow("empty") << Held("") << h << QByteArray("time,name\nx\n") << false;
        // Ends up the same as a new file, but dropping the zeros counts as a repair.
        QTest::newRow("zeros only")
            << Held(QByteArray(512, '\0')) << h << QByteArray("time,name\nx\n") << true;
        // "time,na" begins the header, so it is completed; the last row's "notes" does not, so it
        // only gets a newline.
        QTest::newRow("header cut off")
            << Held("time,na") << h << QByteArray("time,name\nx\n") << true;
        // The two bytes EF BB are no whole character, so the header's beginning has to be matched
        // as bytes.
        QTest::newRow("header's mark cut off")
            << Held(bom.left(2)) << bom + h << bom + "time,name\nx\n"
            << true;
        QTest::newRow("whole") << Held("time,name\na,b\n") << h << QByteArray("time,name\na,b\nx\n")
                               << false;
        QTest::newRow("last line cut off")
            << Held("time,name\na,b\nc,") << h << QByteArray("time,name\na,b\nc,\nx\n") << true;
        QTest::newRow("zeros beyond what one read takes")
            << Held(QByteArray("time,name\na,b\n") + QByteArray(200 * 1024, '\0')) << h
            << QByteArray("time,name\na,b\nx\n") << true;
        // Two repairs in one opening: the 300 zeros go, then "c," gets its newline.
        QTest::newRow("last line cut off, then zeros")
            << Held(QByteArray("time,name\na,b\nc,") + QByteArray(300, '\0')) << h
            << QByteArray("time,name\na,b\nc,\nx\n") << true;
        // With the 7 zeros gone the text already ends in a newline; a second would leave a blank
        // line before "x".
        QTest::newRow("whole, then zeros")
            << Held(QByteArray("time,name\na,b\n") + QByteArray(7, '\0')) << h
            << QByteArray("time,name\na,b\nx\n") << true;
        QTest::newRow("other text kept") << Held("notes") << h << QByteArray("notes\nx\n") << true;
    }

    void openingPutsTheEndRight() {
        QFETCH(std::optional<QByteArray>, held);
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, after);
        QFETCH(bool, repaired);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("record.csv");
        // Held("") does write a file, an empty one; only nullopt leaves the path missing.
        if (held)
            writeFileBytes(path, *held);
        {
            // The inner scope destroys this record before the bytes are read back and the path is
            // opened again.
            RecordFile record(path, header);
            QCOMPARE(!record.repair().isEmpty(), repaired);
            record.append("x");
        }
        QCOMPARE(fileBytes(path), after);
        // Opened again, a whole record needs nothing.
        RecordFile again(path, header);
        QCOMPARE(again.repair(), QString());
        QCOMPARE(fileBytes(path), after);
    }

    // A record that cannot be opened says why, naming the file.
    void unopenableRecordIsRefused() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("no/record.csv");
        try {
            RecordFile record(path, "h");
            QFAIL("a record was opened in a missing folder");
        } catch (const FileError& e) {
            QCOMPARE(e.path, path);
            QCOMPARE(e.step, FileError::Step::Open);
        }
    }
};

QTEST_GUILESS_MAIN(TestRecordFile)
#include "test_record_file.moc"
