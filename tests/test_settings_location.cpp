// SPDX-License-Identifier: GPL-3.0-or-later
// Where the packaged program keeps each user's settings: built here with the
// package's setting (see tests/CMakeLists.txt), as the package builds it.

#include "settings_location.h"
#include "settings_source.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestSettingsLocation : public QObject {
    Q_OBJECT
    // A new home for each case.
    std::unique_ptr<QTemporaryDir> homeDir_;
    QDir home_;

private slots:
    void init() {
        homeDir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(homeDir_->isValid());
        home_ = QDir(homeDir_->path());
        qputenv("HOME", home_.path().toLocal8Bit());
        qunsetenv("XDG_CONFIG_HOME");
    }

    void userSettingsPath_data() {
        QTest::addColumn<QByteArray>("configHome"); // "-" for unset
        QTest::addColumn<QString>("expected");      // under HOME
        QTest::newRow("unset") << QByteArray("-") << "/.config/veskal/Veskal.Dat";
        QTest::newRow("empty") << QByteArray("") << "/.config/veskal/Veskal.Dat";
        QTest::newRow("relative, passed over")
            << QByteArray("conf") << "/.config/veskal/Veskal.Dat";
        QTest::newRow("absolute, with a trailing slash")
            << QByteArray("HOME/elsewhere/") << "/elsewhere/veskal/Veskal.Dat";
    }
    void userSettingsPath() {
        QFETCH(QByteArray, configHome);
        QFETCH(QString, expected);
        if (configHome != "-")
            qputenv("XDG_CONFIG_HOME", configHome.replace("HOME", home_.path().toLocal8Bit()));
        QCOMPARE(::userSettingsPath(), home_.path() + expected);
        QVERIFY(settingsInUserFolder());
        // The default file of a run: the executable's folder plays no part.
        const SettingsSource source = settingsSource(QStringLiteral("/usr/bin/veskal"), {});
        QCOMPARE(source.path, home_.path() + expected);
        QCOMPARE(source.rule, ContentRule::DefaultFile);
    }

    // The first close makes ~/.config and ~/.config/veskal for the user
    // alone; a folder that is there keeps its mode.
    void makeUserSettingsFolder() {
        const QString file = ::userSettingsPath();
        const QString folder = QFileInfo(file).absolutePath();
        ::makeUserSettingsFolder(file);
        const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        const auto modeBits = [](const QString& path) {
            return QFileInfo(path).permissions() &
                   (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                    QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
                    QFile::ExeOther);
        };
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(modeBits(folder), ownerOnly);
        QCOMPARE(modeBits(home_.filePath(QStringLiteral(".config"))), ownerOnly);
        QVERIFY(!QFileInfo::exists(file));

        const auto shared = ownerOnly | QFile::ReadGroup | QFile::ExeGroup;
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(QFile::setPermissions(home_.filePath(QStringLiteral(".config")), shared));
        ::makeUserSettingsFolder(file);
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(modeBits(home_.filePath(QStringLiteral(".config"))), shared);
    }

    // A file the user named: its folder is the user's to make, as before.
    void namedFileFolderIsNotMade() {
        const QString named = home_.filePath(QStringLiteral("fleet/boat.dat"));
        ::makeUserSettingsFolder(named);
        QVERIFY(!QFileInfo::exists(home_.filePath(QStringLiteral("fleet"))));
        QVERIFY(!QFileInfo::exists(home_.filePath(QStringLiteral(".config"))));
    }

    // After a failed save, the box's advice: the packaged program cannot be
    // moved, so for the user's own file it names the folder to mend; a
    // named file keeps the portable program's advice.
    void failedSaveAdviceFitsTheFile() {
        QCOMPARE(saveRemedy(::userSettingsPath()),
                 QStringLiteral("or make \"%1/.config/veskal\" a folder you can write to")
                     .arg(home_.path()));
        QCOMPARE(saveRemedy(home_.filePath(QStringLiteral("fleet/boat.dat"))),
                 QStringLiteral("or move Veskal's folder somewhere you can write"));
    }
};

QTEST_GUILESS_MAIN(TestSettingsLocation)
#include "test_settings_location.moc"
