// SPDX-License-Identifier: GPL-3.0-or-later
// Saving the settings file, on every system: what a killed save leaves
// beside the file is cleared, and a save that cannot be made says why.
// Saves as another user, owners, modes, pipes and devices are in the POSIX
// file of these tests; kills at each system call and read-only mounts in
// the Linux one.

#include "config_image.h"
#include "settings_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class TestSettingsFile : public QObject {
    Q_OBJECT
private slots:
    // What a save killed between naming and renaming its temporary file
    // leaves is removed; anything else beside it stays.
    void staleTemporaryFilesAreRemoved() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = settingsPath(dir.path() + QLatin1Char('/'));
        const QStringList stale{".Veskal.Dat.KsHkLc.veskal-saving",
                                ".Veskal.Dat.y3Irf9.veskal-saving"};
        // Copies a person keeps, named as people name them, and names that
        // only look like the program's.
        const QStringList kept{"Veskal.Dat",
                               "Veskal.Dat.backup",
                               "Veskal.Dat.before",
                               "Veskal.Dat.KsHkLc",
                               "Veskal.Dat.orig",
                               ".Veskal.Dat.KsHkL.veskal-saving",
                               ".Veskal.Dat.KsHkLc.veskal-saving.bak",
                               "Veskal.Dat.KsHkLc.veskal-saving",
                               ".Other.Dat.KsHkLc.veskal-saving"};
        for (const QString& name : stale + kept) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QString folder = ".Veskal.Dat.DirAbc.veskal-saving";
        QVERIFY(QDir(dir.path()).mkdir(folder));

        removeStaleTemporaryFiles(path);

        QStringList expected = kept + QStringList{folder};
        expected.sort();
        QCOMPARE(
            QDir(dir.path())
                .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                           QDir::Name),
            expected);
    }

    // A folder where the file should be cannot be replaced: the save says
    // so, names the file once, and leaves the folder.
    void folderInTheWayIsRefused() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = settingsPath(dir.path() + QLatin1Char('/'));
        QVERIFY(QDir(dir.path()).mkdir("Veskal.Dat"));
        try {
            writeSettingsDocument(path, SettingsDocument{DefaultImage, SettingsForm::Image, {}});
            QFAIL("a folder was replaced by the settings file");
        } catch (const FileError& e) {
            QCOMPARE(e.path, path);
            QVERIFY2(QString::fromUtf8(e.what()).startsWith(
                         QStringLiteral("Cannot create file \"%1\". ").arg(path)),
                     e.what());
            QCOMPARE(QString::fromUtf8(e.what()).count(path), 1);
        }
        QVERIFY(QFileInfo(path).isDir());
    }
};

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "test_settings_file.moc"
