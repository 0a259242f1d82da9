// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up and shut-down of the window: what is loaded, how the window is
// filled, what start-up writes back, and what closing leaves on disk.

#include "startup_fixture.h"

#include "session.h"
#include "settings_file.h"
#include "window_icon.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRadioButton>

#include <memory>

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
        writeFileBytes(folder.datPath(), file);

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
        writeFileBytes(folder.datPath(), QByteArray::fromHex("12345678901234567890"));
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
        writeFileBytes(big.datPath(), longFile);
        form = startWindow(big);
        QVERIFY(form->close());
        const QByteArray saved = fileBytes(big.datPath());
        QCOMPARE(saved.size(), 97);
        QCOMPARE(saved.left(10), longFile.left(10));
        QCOMPARE(saved.mid(94), longFile.mid(94, 3));
    }

    // A save killed just before it renamed its temporary file left one
    // behind; the next start removes it and loads the settings file itself.
    // Copies the user keeps beside the file stay through the start and the
    // close, whatever they are called.
    void startRemovesAKilledSavesTemporaryFileOnly() {
        ExeFolder folder;
        const QByteArray file = QByteArray::fromHex("12345678901234567890");
        writeFileBytes(folder.datPath(), file);
        writeFileBytes(folder.dir.filePath(QStringLiteral(".Veskal.Dat.Qw3rTy.veskal-saving")),
                       QByteArray(97, 0x44));
        const QStringList copies{"Veskal.Dat.QwErTy", "Veskal.Dat.backup", "Veskal.Dat.before",
                                 "Veskal.Dat.orig"};
        for (const QString& copy : copies)
            writeFileBytes(folder.dir.filePath(copy), "a copy of the user's");
        auto form = startWindow(folder);
        QCOMPARE(imageBytes().left(10), file);
        QStringList expected = copies + QStringList{"Veskal.Dat"};
        expected.sort();
        QCOMPARE(QDir(folder.dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 expected);
        QVERIFY(form->close());
        QCOMPARE(QDir(folder.dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 expected);
        for (const QString& copy : copies)
            QCOMPARE(fileBytes(folder.dir.filePath(copy)), QByteArray("a copy of the user's"));
    }

    void settingsFileIsBesideTheExecutableNotInTheWorkingDirectory() {
        ExeFolder folder, elsewhere;
        writeFileBytes(elsewhere.datPath(), QByteArray(97, 0x11));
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

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // a failed save's fallback copy goes to the test's own data folder
    QStandardPaths::setTestModeEnabled(true);
    VeskalApplication app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    TestStartup common;
    const std::unique_ptr<QObject> system = systemStartupCases();
    return QTest::qExec(&common, argc, argv) + QTest::qExec(system.get(), argc, argv);
}
#include "test_startup.moc"
