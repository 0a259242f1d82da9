// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up and shut-down cases that only Unix has: a file-size limit, folder
// permission bits, /proc.

#include "startup_fixture.h"

#include "file_size_limit.h"

#include <QDir>

#include <unistd.h>

namespace {
class TestStartupUnix : public QObject {
    Q_OBJECT
private slots:
    // A write that fails part-way (here the file-size limit stands in for a
    // full disk) keeps the previous file whole and the window open; closing
    // again once the cause is gone works.
    void failedWriteKeepsTheOldFile() {
        ExeFolder folder;
        QByteArray old(97, 0x22);
        writeFileBytes(folder.datPath(), old);
        auto form = startWindow(folder);

        BoxCatcher boxes;
        const bool closed = withFileSizeLimit(40, [&] { return form->close(); });

        QVERIFY(!closed);
        QVERIFY(boxes.waitFor(1));
        QCOMPARE(boxes.seen[0].icon, QMessageBox::Critical);
        QVERIFY2(boxes.seen[0].text.contains(QStringLiteral("File too large")),
                 qPrintable(boxes.seen[0].text));
        QCOMPARE(fileBytes(folder.datPath()), old);
        QCOMPARE(QDir(folder.dir.path()).entryList(QDir::Files), QStringList{"Veskal.Dat"});

        QVERIFY(form->close());
        QCOMPARE(fileBytes(folder.datPath()).size(), 97);
    }

    // Neither the folder nor the file may be written (a writable file alone
    // is written in place; test_settings_file covers that as a plain user).
    void unwritableFolderAndFile() {
        if (geteuid() == 0)
            QSKIP("permissions do not stop root; test_settings_file saves as an unprivileged user");
        ExeFolder folder;
        QByteArray old(97, 0x22);
        writeFileBytes(folder.datPath(), old);
        auto form = startWindow(folder);
        QFile::setPermissions(folder.datPath(), QFile::ReadOwner);
        QFile::setPermissions(folder.dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        BoxCatcher boxes;
        const bool closed = form->close();
        QFile::setPermissions(folder.dir.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(!closed);
        QVERIFY(boxes.waitFor(1));
        QCOMPARE(fileBytes(folder.datPath()), old);
    }

    // A folder that nobody can write, root included: closing shows why and
    // the window stays open.
    void folderOnAReadOnlyFileSystem() {
        ConfigImage.fill(0);
        TForm1 form(QStringLiteral("/proc/Veskal"));
        QCOMPARE(imageBytes(), defaultAfterStart());
        BoxCatcher boxes;
        QVERIFY(!form.close());
        QVERIFY(boxes.waitFor(1));
        QCOMPARE(boxes.seen[0].icon, QMessageBox::Critical);
        QVERIFY2(boxes.seen[0].text.startsWith(
                     QStringLiteral("Cannot create file \"/proc/Veskal.Dat\".")),
                 qPrintable(boxes.seen[0].text));
        QVERIFY(!QFile::exists(QStringLiteral("/proc/Veskal.Dat")));
    }

    // A file that exists but cannot be read: the reason is shown at start-up,
    // the window opens on the default image, and closing saves as usual.
    void unreadableFileFallsBackToTheDefault() {
        ExeFolder folder;
        // Reading /proc/self/mem at offset 0 fails for every user, root included.
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), folder.datPath()));
        BoxCatcher boxes;
        auto form = startWindow(folder);
        QVERIFY(boxes.waitFor(1));
        QCOMPARE(boxes.seen[0].icon, QMessageBox::Critical);
        QVERIFY2(boxes.seen[0].text.contains(folder.datPath()), qPrintable(boxes.seen[0].text));
        QCOMPARE(imageBytes(), defaultAfterStart());
        QFile::remove(folder.datPath());
        QVERIFY(form->close());
        QCOMPARE(fileBytes(folder.datPath()), defaultAfterStart());
    }
};
} // namespace

std::unique_ptr<QObject> systemStartupCases() {
    return std::make_unique<TestStartupUnix>();
}

#include "test_startup_unix.moc"
