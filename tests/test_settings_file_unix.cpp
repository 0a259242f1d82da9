// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file on POSIX systems: saves where the folder or the file is
// closed to the user, a rewrite that keeps the file's owner and mode, what
// is left beside a killed save, and pipes and devices given as the file.

#include "config_image.h"
#include "save_as_user.h"
#include "settings_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
TConfigImage newImage() {
    TConfigImage image = DefaultImage;
    image[0] = 0x12;
    return image;
}
} // namespace

class TestSettingsFileUnix : public QObject {
    Q_OBJECT
private slots:
    // The old file is 200 bytes, so a save that does not truncate shows.
    void saveWhereTheFolderOrTheFileIsClosed_data() {
        QTest::addColumn<bool>("folderWritable");
        QTest::addColumn<int>("oldFileMode"); // 0: no file
        QTest::addColumn<int>("sizeLimit");   // 0: none
        QTest::addColumn<QString>("outcome"); // "in place", "replaced" or the failure's text

        QTest::newRow("closed folder, open file: written in place")
            << false << 0644 << 0 << "in place";
        QTest::newRow("open folder: replaced through a temporary file")
            << true << 0644 << 0 << "replaced";
        QTest::newRow("closed folder, read-only file: refused")
            << false << 0444 << 0 << "Cannot create file";
        QTest::newRow("closed folder, no file: refused") << false << 0 << 0 << "Cannot create file";
        QTest::newRow("open folder, read-only file: refused")
            << true << 0444 << 0 << "Cannot create file";
        // The limit ends the program with SIGXFSZ unless the save handles it.
        QTest::newRow("in place, size limit: refused before writing")
            << false << 0644 << 40 << "Cannot write file";
        QTest::newRow("temporary file, size limit: refused")
            << true << 0644 << 40 << "Cannot write file";
    }
    void saveWhereTheFolderOrTheFileIsClosed() {
        QFETCH(bool, folderWritable);
        QFETCH(int, oldFileMode);
        QFETCH(int, sizeLimit);
        QFETCH(QString, outcome);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const User user = savingUser();
        const QString path = settingsPath(dir.path() + QLatin1Char('/'));
        const QByteArray old(200, 0x33);
        if (oldFileMode != 0) {
            writeFileBytes(path, old);
            setOwnerAndMode(path, user, static_cast<mode_t>(oldFileMode));
        }
        const FileState before = stateOf(path);
        setOwnerAndMode(dir.path(), user, folderWritable ? 0755 : 0555);

        const TConfigImage image = newImage();
        const SaveResult result = saveAsUser(
            path, [&] { saveSettings(path, image); },
            sizeLimit != 0 ? static_cast<rlim_t>(sizeLimit) : RLIM_INFINITY);
        setOwnerAndMode(dir.path(), {geteuid(), getegid()}, 0700); // lets QTemporaryDir clean up
        if (result.unreachable)
            QSKIP("the temporary folder's parents are closed to the unprivileged user");

        const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        if (outcome == QLatin1String("in place") || outcome == QLatin1String("replaced")) {
            QVERIFY2(result.saved, qPrintable(result.failure));
            QCOMPARE(fileBytes(path), bytesOf(image));
            const FileState after = stateOf(path);
            QCOMPARE(after.inode == before.inode, outcome == QLatin1String("in place"));
            QCOMPARE(after.owner, user.uid);
            QCOMPARE(after.mode, before.mode);
        } else {
            QVERIFY(!result.saved);
            QVERIFY2(result.failure.startsWith(outcome + QStringLiteral(" \"") + path + "\". "),
                     qPrintable(result.failure));
            QVERIFY2(result.failure.count(path) == 1, qPrintable(result.failure));
            QCOMPARE(fileBytes(path), oldFileMode != 0 ? old : QByteArray());
        }
        // No temporary file is left behind, whatever happened.
        QCOMPARE(left,
                 oldFileMode != 0 || result.saved ? QStringList{"Veskal.Dat"} : QStringList{});
    }

    // A file replaced through a temporary file keeps its owner, group and
    // mode: root rewriting another user's private profile must not take it
    // from them.
    void rewriteKeepsOwnerGroupAndMode_data() {
        QTest::addColumn<bool>("othersFile");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("form");
        QTest::newRow("own file, 0600, image") << false << 0600 << int(SettingsForm::Image);
        QTest::newRow("own file, 0640, profile") << false << 0640 << int(SettingsForm::Profile);
        QTest::newRow("another user's file, 0600, profile")
            << true << 0600 << int(SettingsForm::Profile);
        QTest::newRow("another user's file, 0604, image")
            << true << 0604 << int(SettingsForm::Image);
    }
    void rewriteKeepsOwnerGroupAndMode() {
        QFETCH(bool, othersFile);
        QFETCH(int, mode);
        QFETCH(int, form);
        if (othersFile && geteuid() != 0)
            QSKIP("only root may write a file of another user's");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("boat.json");
        writeFileBytes(path, QByteArray(200, 0x33));
        const User owner = othersFile ? User{NobodyId, NobodyId} : User{geteuid(), getegid()};
        setOwnerAndMode(path, owner, static_cast<mode_t>(mode));
        const FileState before = stateOf(path);

        const SettingsDocument document{newImage(), static_cast<SettingsForm>(form), {}};
        writeSettingsDocument(path, document);

        const FileState after = stateOf(path);
        QVERIFY(after.inode != before.inode); // replaced, not written over
        QCOMPARE(after.owner, owner.uid);
        QCOMPARE(after.group, owner.gid);
        QCOMPARE(after.mode, static_cast<mode_t>(mode));
        QCOMPARE(fileBytes(path), settingsBytes(document));
    }

    // Beside a killed save, only the program's own temporary files go: not
    // a link of that name, nor another user's file.
    void staleTemporaryLinksAndOthersFilesStay() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = settingsPath(dir.path() + QLatin1Char('/'));
        writeFileBytes(dir.filePath("Other.Dat.KsHkLc"), "x");
        writeFileBytes(dir.filePath(".Veskal.Dat.KsHkLc.veskal-saving"), "x");
        QStringList kept{"Other.Dat.KsHkLc", ".Veskal.Dat.LnkAbc.veskal-saving"};
        QVERIFY(QFile::link(dir.filePath("Other.Dat.KsHkLc"),
                            dir.filePath(".Veskal.Dat.LnkAbc.veskal-saving")));
        if (geteuid() == 0) {
            kept << ".Veskal.Dat.NobOdy.veskal-saving";
            writeFileBytes(dir.filePath(kept.last()), "x");
            setOwnerAndMode(dir.filePath(kept.last()), {NobodyId, NobodyId}, 0644);
        }

        removeStaleTemporaryFiles(path);

        kept.sort();
        QCOMPARE(
            QDir(dir.path())
                .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                           QDir::Name),
            kept);
    }

    // A pipe given as the file is read to its end; a device is refused
    // unread; beside the executable, neither counts as the settings file
    // and neither is opened.
    void pipesAndDevices() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString fifo = dir.filePath("boat.json");
        QVERIFY(mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        QCOMPARE(readSettingsDocument(fifo, ContentRule::DefaultFile).has_value(), false);

        const QByteArray text = writeProfile(newImage(), {});
        const pid_t writer = fork();
        if (writer == 0) {
            QFile out(fifo);
            // Two writes, so the reader must go on to the end.
            const bool ok = out.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
                            out.write(text.left(100)) == 100 && (usleep(50000), true) &&
                            out.write(text.mid(100)) == text.size() - 100;
            _exit(ok ? 0 : 1);
        }
        const auto document = readSettingsDocument(fifo, ContentRule::NamedFile);
        int status = 0;
        waitpid(writer, &status, 0);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        QVERIFY(document);
        QCOMPARE(document->form, SettingsForm::Profile);
        QCOMPARE(bytesOf(document->image), bytesOf(newImage()));

        QCOMPARE(readSettingsDocument("/dev/null", ContentRule::DefaultFile).has_value(), false);
        try {
            readSettingsDocument("/dev/null", ContentRule::NamedFile);
            QFAIL("a device was read as a settings file");
        } catch (const FileError& e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("Cannot open file \"/dev/null\". It is a device, not a file"));
        }
    }
};

QTEST_GUILESS_MAIN(TestSettingsFileUnix)
#include "test_settings_file_unix.moc"
