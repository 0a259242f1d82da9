// SPDX-License-Identifier: GPL-3.0-or-later
// One window per settings file: the lock that a second program on the same
// file meets, in real folders.

#include "settings_lock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

class TestSettingsLock : public QObject {
    Q_OBJECT
    QTemporaryDir folder;
    QTemporaryDir locks;

    QString path(const QString& name) const { return folder.filePath(name); }

private slots:
    void initTestCase() {
        QVERIFY(folder.isValid() && locks.isValid());
        QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("sub")));
        QFile file(path(QStringLiteral("Veskal.Dat")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(QFile::link(path(QStringLiteral("Veskal.Dat")), path(QStringLiteral("link.Dat"))));
    }

    // A first program holds Veskal.Dat; the second names a file.
    void secondProgram_data() {
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("held");
        QTest::newRow("the same file") << "Veskal.Dat" << true;
        QTest::newRow("the same file by another way") << "sub/../Veskal.Dat" << true;
        QTest::newRow("the same file through a link") << "link.Dat" << true;
        QTest::newRow("another file") << "boat.json" << false;
        QTest::newRow("a file of the same name elsewhere") << "sub/Veskal.Dat" << false;
    }
    void secondProgram() {
        QFETCH(QString, second);
        QFETCH(bool, held);
        const SettingsLock first(path(QStringLiteral("Veskal.Dat")), locks.path());
        QVERIFY(!first.heldElsewhere());
        QCOMPARE(SettingsLock(path(second), locks.path()).heldElsewhere(), held);
    }

    // A file not made yet is held as well: the first program creates it at close.
    void fileNotMadeYet() {
        const SettingsLock first(path(QStringLiteral("new.Dat")), locks.path());
        QVERIFY(SettingsLock(path(QStringLiteral("sub/../new.Dat")), locks.path()).heldElsewhere());
    }

    // The first program ends: its lock goes with it, and a third may start.
    void releasedAtTheEnd() {
        auto first =
            std::make_unique<SettingsLock>(path(QStringLiteral("Veskal.Dat")), locks.path());
        first.reset();
        QVERIFY(!SettingsLock(path(QStringLiteral("Veskal.Dat")), locks.path()).heldElsewhere());
    }

    // A program that was killed left its lock file behind; its process is
    // gone, so the lock is taken over, however old it is.
    void lockOfAKilledProgram() {
        const pid_t child = fork();
        if (child == 0)
            _exit(0);
        QVERIFY(child > 0);
        waitpid(child, nullptr, 0);
        const QString lockPath =
            SettingsLock::lockFilePath(path(QStringLiteral("Veskal.Dat")), locks.path());
        QFile stale(lockPath);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write(QByteArray::number(child) + "\nVeskal\n" +
                    QSysInfo::machineHostName().toUtf8() + "\n");
        stale.close();
        QVERIFY(QFileInfo::exists(lockPath));
        const SettingsLock next(path(QStringLiteral("Veskal.Dat")), locks.path());
        QVERIFY(!next.heldElsewhere());
    }

    // The lock lives apart from the settings: a settings folder nobody may
    // write keeps it working. Where no lock file can be made at all, the
    // program goes on without one.
    void foldersThatCannotBeWritten() {
        if (geteuid() == 0)
            QSKIP("root writes into any folder; run as an ordinary user");
        QVERIFY(chmod(QFile::encodeName(folder.path()).constData(), 0555) == 0);
        bool held = false;
        {
            const SettingsLock first(path(QStringLiteral("Veskal.Dat")), locks.path());
            held = SettingsLock(path(QStringLiteral("Veskal.Dat")), locks.path()).heldElsewhere();
        }
        chmod(QFile::encodeName(folder.path()).constData(), 0755);
        QVERIFY(held);
        QVERIFY(chmod(QFile::encodeName(locks.path()).constData(), 0555) == 0);
        const bool heldWithoutLocks =
            SettingsLock(path(QStringLiteral("Veskal.Dat")), locks.path()).heldElsewhere();
        chmod(QFile::encodeName(locks.path()).constData(), 0755);
        QVERIFY(!heldWithoutLocks);
    }
};

QTEST_GUILESS_MAIN(TestSettingsLock)
#include "test_settings_lock.moc"
