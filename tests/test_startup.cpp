// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up and shut-down of the window: what is loaded, how the window is
// filled, what start-up writes back, and what closing leaves on disk.

#include "test_support.h"

#include "config_image.h"
#include "main_window.h"
#include "session.h"
#include "settings_file.h"
#include "window_icon.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRadioButton>

#include <memory>

#ifdef Q_OS_UNIX
#include "file_size_limit.h"
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray imageBytes() {
    return QByteArray(reinterpret_cast<const char*>(ConfigImage.data()), 97);
}

QByteArray defaultAfterStart() {
    QByteArray bytes(reinterpret_cast<const char*>(DefaultImage.data()), 97);
    bytes[93] = 3;
    return bytes;
}

// The program starts with 97 zero bytes; each test starts from there.
std::unique_ptr<TForm1> startWindow(const ExeFolder& folder) {
    ConfigImage.fill(0);
    return std::make_unique<TForm1>(folder.exePath());
}
} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void firstRunShowsDefaultAndClosingWritesIt() {
        ExeFolder folder;
        auto form = startWindow(folder);
        QCOMPARE(form->MMSI->fieldText(), QString(9, ' '));
        QCOMPARE(form->ATIS_MMSI->fieldText(), QString(9, ' '));
        QCOMPARE(form->MMSI->text(), QStringLiteral("---------"));
        QCOMPARE(form->BandSelect->itemIndex(), 0);
        QCOMPARE(form->PrivateChannel->itemIndex(), 0);
        QCOMPARE(form->IntWxOnOff->itemIndex(), 1);
        QCOMPARE(form->SwapOnOff->itemIndex(), 1);
        QCOMPARE(form->RadioGroup1->itemIndex(), 3);
        const QStringList shown{"155075", "155100", "155125", "155150", "155175"};
        for (int k = 0; k < TForm1::Rows; ++k) {
            QCOMPARE(form->Freq[k]->fieldText(), shown[k]);
            QVERIFY(form->High[k]->isChecked());
            QVERIFY(!form->Low[k]->isChecked());
        }
        QVERIFY(!QFile::exists(folder.datPath())); // nothing written before closing

        QVERIFY(form->close());
        QCOMPARE(fileBytes(folder.datPath()), defaultAfterStart());
    }

    // Selecting the image's choices and power buttons at start-up stores the
    // shown values back: out-of-range band and mode bytes are clamped, the
    // private channel byte is left as it is, power bytes become 0 or 1 for
    // the five visible entries only.
    void startUpNormalisesWhatItShows() {
        ExeFolder folder;
        QByteArray file(reinterpret_cast<const char*>(DefaultImage.data()), 97);
        file[10] = 12;
        file[11] = 5;
        file[92] = 0x03;
        file[93] = 2;
        for (int e = 0; e < 20; ++e)
            file[12 + 4 * e + 3] = e < 5 ? 7 : 9;
        file[96] = char(0x5A);
        writeFile(folder.datPath(), file);

        auto form = startWindow(folder);
        QCOMPARE(form->BandSelect->itemIndex(), 8);
        QCOMPARE(form->PrivateChannel->itemIndex(), 0);
        QCOMPARE(form->IntWxOnOff->itemIndex(), 0);
        QCOMPARE(form->SwapOnOff->itemIndex(), 0);
        QCOMPARE(form->RadioGroup1->itemIndex(), 2);
        for (int k = 0; k < TForm1::Rows; ++k)
            QVERIFY(form->Low[k]->isChecked());
        QVERIFY(form->close());

        QByteArray expected = file;
        expected[10] = 8;
        for (int e = 0; e < 5; ++e)
            expected[12 + 4 * e + 3] = 1;
        QCOMPARE(fileBytes(folder.datPath()), expected);
    }

    void shortAndLongFiles() {
        ExeFolder folder;
        writeFile(folder.datPath(), QByteArray::fromHex("12345678901234567890"));
        auto form = startWindow(folder);
        QCOMPARE(form->MMSI->fieldText(), QStringLiteral("123456789"));
        QCOMPARE(form->ATIS_MMSI->fieldText(), QStringLiteral("123456789"));
        QCOMPARE(form->BandSelect->itemIndex(), 0);
        for (int k = 0; k < TForm1::Rows; ++k) {
            QCOMPARE(form->Freq[k]->fieldText(), QStringLiteral("000000"));
            QVERIFY(form->High[k]->isChecked());
        }
        QCOMPARE(imageBytes().mid(10), QByteArray(87, 0)); // not the default image
        form.reset();

        ExeFolder big;
        QByteArray longFile(200, 0x33);
        writeFile(big.datPath(), longFile);
        form = startWindow(big);
        QVERIFY(form->close());
        const QByteArray saved = fileBytes(big.datPath());
        QCOMPARE(saved.size(), 97);
        QCOMPARE(saved.left(10), longFile.left(10));
        QCOMPARE(saved.mid(94), longFile.mid(94, 3));
    }

    // A save killed just before it renamed its temporary file left one
    // behind; the next start removes it and loads the settings file itself.
    void startRemovesAKilledSavesTemporaryFile() {
        ExeFolder folder;
        const QByteArray file = QByteArray::fromHex("12345678901234567890");
        writeFile(folder.datPath(), file);
        writeFile(folder.datPath() + QStringLiteral(".QwErTy"), QByteArray(97, 0x44));
        auto form = startWindow(folder);
        QCOMPARE(imageBytes().left(10), file);
        QCOMPARE(QDir(folder.dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"Veskal.Dat"});
    }

    void settingsFileIsBesideTheExecutableNotInTheWorkingDirectory() {
        ExeFolder folder, elsewhere;
        writeFile(elsewhere.datPath(), QByteArray(97, 0x11));
        const QString before = QDir::currentPath();
        QDir::setCurrent(elsewhere.dir.path());
        auto form = startWindow(folder);
        QCOMPARE(form->MMSI->fieldText(), QString(9, ' ')); // default, not the other folder's file
        QVERIFY(form->close());
        QDir::setCurrent(before);
        QCOMPARE(fileBytes(folder.datPath()), defaultAfterStart());
        QCOMPARE(fileBytes(elsewhere.datPath()), QByteArray(97, 0x11));
    }

    // A directory of that name counts as no file, and writing at close fails:
    // the error box is shown and the window stays open.
    void directoryNamedLikeTheFile() {
        ExeFolder folder;
        QVERIFY(QDir(folder.dir.path()).mkdir(QStringLiteral("Veskal.Dat")));
        auto form = startWindow(folder);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCOMPARE(imageBytes(), defaultAfterStart());

        BoxCatcher boxes;
        QVERIFY(!form->close());
        QVERIFY(boxes.waitFor(1));
        QCOMPARE(boxes.seen[0].title, ProgramTitle);
        QCOMPARE(boxes.seen[0].icon, QMessageBox::Critical);
        QCOMPARE(boxes.seen[0].buttons, QStringList{"OK"});
        QVERIFY2(boxes.seen[0].text.contains(folder.datPath()), qPrintable(boxes.seen[0].text));
        QVERIFY(boxes.seen[0].text.endsWith(QLatin1Char('.')));
        QVERIFY(form->isVisible());
        QVERIFY(QFileInfo(folder.datPath()).isDir());
        // The edits are kept all the same, in the user's own data folder,
        // and the box says where, once.
        const QString copy = fallbackCopyPath(folder.datPath());
        QCOMPARE(fileBytes(copy), imageBytes());
        QCOMPARE(boxes.seen[0].text.count(QDir::toNativeSeparators(copy)), 1);
        QVERIFY(QFile::remove(copy));
    }

    // A write that fails part-way (here the file-size limit stands in for a
    // full disk) keeps the previous file whole and the window open; closing
    // again once the cause is gone works.
    void failedWriteKeepsTheOldFile() {
#ifndef Q_OS_UNIX
        QSKIP("needs a file-size limit (setrlimit), which Windows lacks; "
              "see fileHeldOpenByAnotherProgram");
#else
        ExeFolder folder;
        QByteArray old(97, 0x22);
        writeFile(folder.datPath(), old);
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
#endif
    }

    // Neither the folder nor the file may be written (a writable file alone
    // is written in place; test_settings_file covers that as a plain user).
    void unwritableFolderAndFile() {
#ifndef Q_OS_UNIX
        QSKIP("folder permission bits; Windows' counterpart is fileHeldOpenByAnotherProgram");
#else
        if (geteuid() == 0)
            QSKIP("permissions do not stop root; test_settings_file saves as an unprivileged user");
        ExeFolder folder;
        QByteArray old(97, 0x22);
        writeFile(folder.datPath(), old);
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
#endif
    }

    // A folder that nobody can write, root included: closing shows why and
    // the window stays open.
    void folderOnAReadOnlyFileSystem() {
#ifndef Q_OS_UNIX
        QSKIP("/proc is Linux's; Windows' counterpart is fileHeldOpenByAnotherProgram");
#else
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
#endif
    }

    // A file that exists but cannot be read: the reason is shown at start-up,
    // the window opens on the default image, and closing saves as usual.
    void unreadableFileFallsBackToTheDefault() {
#ifndef Q_OS_UNIX
        QSKIP("/proc/self/mem is Linux's; Windows' counterpart is fileHeldOpenByAnotherProgram");
#else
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
#endif
    }

    // Windows' own way for a settings file to be out of reach: another
    // program holds it open and shares it with no one. Start-up shows why it
    // cannot be read and opens on the default image; closing cannot replace
    // it, so the box shows and the window stays open with the file untouched;
    // once the other program lets go, closing saves.
    void fileHeldOpenByAnotherProgram() {
#ifndef Q_OS_WIN
        QSKIP("sharing modes are Windows' own: elsewhere a file open in another program can "
              "still be read and replaced");
#else
        ExeFolder folder;
        const QByteArray old(97, 0x22);
        writeFile(folder.datPath(), old);
        const std::wstring path = QDir::toNativeSeparators(folder.datPath()).toStdWString();
        HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        QVERIFY(held != INVALID_HANDLE_VALUE);

        BoxCatcher boxes;
        auto form = startWindow(folder);
        QVERIFY(boxes.waitFor(1));
        QCOMPARE(boxes.seen[0].title, ProgramTitle);
        QCOMPARE(boxes.seen[0].icon, QMessageBox::Critical);
        QVERIFY2(boxes.seen[0].text.startsWith(
                     QStringLiteral("Cannot open file \"%1\".").arg(folder.datPath())),
                 qPrintable(boxes.seen[0].text));
        QCOMPARE(imageBytes(), defaultAfterStart());

        const bool closed = form->close();
        QVERIFY(boxes.waitFor(2));
        CloseHandle(held);
        QVERIFY(!closed);
        QCOMPARE(boxes.seen[1].icon, QMessageBox::Critical);
        QVERIFY2(boxes.seen[1].text.contains(folder.datPath()), qPrintable(boxes.seen[1].text));
        QCOMPARE(fileBytes(folder.datPath()), old);

        QVERIFY(form->close());
        QCOMPARE(fileBytes(folder.datPath()), defaultAfterStart());
#endif
    }

    void programTitleAndErrorText_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("title: dots") << "/opt/x/AbcDef.Tool.exe"
                                     << "Abcdef";
        QTest::newRow("title: plain") << "/home/u/Veskal"
                                      << "Veskal";
        QTest::newRow("title: lower first") << "C:/x/vESKAL.EXE"
                                            << "veskal";
    }
    void programTitleAndErrorText() {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(programTitleFor(in), out);
    }

    // The message box for bad input: caption, no icon, one OK button that
    // both Enter and Escape press.
    void messageDialogAnswersEnterAndEscape_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }
    void messageDialogAnswersEnterAndEscape() {
        QFETCH(int, key);
        BoxCatcher boxes(static_cast<Qt::Key>(key));
        showMessage(QStringLiteral("Frequence data Error!"));
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].title, ProgramTitle);
        QCOMPARE(boxes.seen[0].text, QStringLiteral("Frequence data Error!"));
        QCOMPARE(boxes.seen[0].icon, QMessageBox::NoIcon);
        QCOMPARE(boxes.seen[0].buttons, QStringList{"OK"});
    }

    void errorBoxTextEndsInAFullStop() {
        QCOMPARE(errorBoxText(QStringLiteral("Cannot open COM1")),
                 QStringLiteral("Cannot open COM1."));
        QCOMPARE(errorBoxText(QStringLiteral("Disk full.")), QStringLiteral("Disk full."));
        QCOMPARE(errorBoxText(QStringLiteral("Failed!")), QStringLiteral("Failed!"));
        QCOMPARE(errorBoxText(QStringLiteral("error 5")), QStringLiteral("error 5."));
        QCOMPARE(errorBoxText(QString()), QString());
    }

    // The icon built in as raw pixels gives the window the same picture as
    // an icon made from desktop/veskal.png, pixel for pixel, transparency
    // included.
    void windowIconIsThePicture() {
        const QIcon picture(QStringLiteral(":/test/veskal.png"));
        const QIcon icon = windowIcon();
        QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(64, 64)});
        for (const int side : {64, 32, 16}) {
            const QImage shown = icon.pixmap(side, side).toImage();
            QCOMPARE(shown.size(), QSize(side, side));
            QCOMPARE(shown, picture.pixmap(side, side).toImage());
        }
    }
};

VESKAL_TEST_MAIN(TestStartup)
#include "test_startup.moc"
