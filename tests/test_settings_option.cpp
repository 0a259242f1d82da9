// SPDX-License-Identifier: GPL-3.0-or-later
// The window on a settings file named on the command line: an image or a
// profile, told by content, saved back in its own form; a missing one
// created in the form its name asks for; a profile that cannot be read
// refused before anything is shown or written.

#include "form_driver.h"
#include "profile.h"
#include "settings_file.h"

#include <QDir>
#include <QRadioButton>

#include <memory>

namespace {
QByteArray imageBytes(const TConfigImage& image) {
    return bytesAt(image, 0, image.size());
}

// Already as start-up leaves it: power bytes 0 or 1, mode 0..3.
TConfigImage boat() {
    TConfigImage image = DefaultImage;
    image[offs::DscAtisMode] = 1;
    saveIdentity(image, offs::MMSI, "211234560");
    saveBandSelect(image, 1);
    savePrivateFreq(image, 2, "156025");
    savePower(image, 2, 1);
    return image;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

std::unique_ptr<TForm1> startWith(const ExeFolder& folder, const QString& settingsFile) {
    ConfigImage.fill(0);
    return std::make_unique<TForm1>(folder.exePath(), settingsFile);
}
} // namespace

class TestSettingsOption : public QObject {
    Q_OBJECT
    ExeFolder exeFolder;
    QTemporaryDir elsewhere;

    QString path(const QString& name) const { return elsewhere.filePath(name); }
    // Nothing may appear beside the executable while another file is used.
    void nothingBesideTheExecutable() const {
        QCOMPARE(QDir(exeFolder.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
    }

private slots:
    void init() {
        for (const QString& name : QDir(elsewhere.path()).entryList(QDir::Files))
            QFile::remove(path(name));
    }

    // The file holds an image or a profile, whatever its name says; the
    // window shows it and saves it back in the same form.
    void readsAndSavesInTheFormFound_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("profile");
        const QByteArray profile = writeProfile(boat());
        QTest::newRow("profile") << "boat.json" << profile << true;
        QTest::newRow("profile edited on Windows, named .dat")
            << "boat.dat"
            << "\xEF\xBB\xBF" + QByteArray(profile).replace("\n", "\r\n") << true;
        QTest::newRow("image named .json") << "boat.json" << imageBytes(boat()) << false;
    }
    void readsAndSavesInTheFormFound() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, profile);
        writeFile(path(name), content);
        auto form = startWith(exeFolder, path(name));
        QVERIFY(form->started());
        QCOMPARE(form->windowTitle(), name + QStringLiteral(" \u2014 Veskal Radio"));
        QCOMPARE(form->MMSI->fieldText(), QStringLiteral("211234560"));
        QCOMPARE(form->BandSelect->itemIndex(), 1);
        QCOMPARE(form->Freq[2]->fieldText(), QStringLiteral("156025"));
        QVERIFY(form->Low[2]->isChecked());

        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        typeInto(form->ATIS_MMSI, QStringLiteral("244123456"));
        QTest::keyClick(form->ATIS_MMSI, Qt::Key_Tab);
        QVERIFY(form->close());
        TConfigImage expected = boat();
        saveIdentity(expected, offs::ATIS_MMSI, "244123456");
        const QByteArray saved = fileBytes(path(name));
        if (profile)
            QCOMPARE(saved, writeProfile(expected));
        else
            QCOMPARE(saved, imageBytes(expected));
        nothingBesideTheExecutable();
    }

    // A missing file starts from the defaults and is created at close, as
    // a profile when its name ends in .json.
    void missingFileIsCreatedAtClose_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("profile");
        QTest::newRow("boat.json") << "boat.json" << true;
        QTest::newRow("boat.dat") << "boat.dat" << false;
        QTest::newRow("no extension") << "boat" << false;
    }
    void missingFileIsCreatedAtClose() {
        QFETCH(QString, name);
        QFETCH(bool, profile);
        auto form = startWith(exeFolder, path(name));
        QVERIFY(form->started());
        TConfigImage defaults = DefaultImage;
        defaults[offs::DscAtisMode] = 3;
        QCOMPARE(ConfigImage, defaults);
        QVERIFY(!QFile::exists(path(name)));
        QVERIFY(form->close());
        QCOMPARE(fileBytes(path(name)), profile ? writeProfile(defaults) : imageBytes(defaults));
        nothingBesideTheExecutable();
    }

    // A profile with a typo, or a file that is no settings file at all: the
    // box says why, the window never opens and nothing is written, the file
    // least of all.
    void unreadableFileEndsTheStart_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message"); // %1: the file
        QTest::newRow("profile with a typo")
            << QByteArray(writeProfile(boat())).replace("\"band\"", "\"bnad\"")
            << "File \"%1\", line 6, key \"bnad\": is not a key of a profile (did you mean "
               "\"band\"?)";
        QTest::newRow("spreadsheet")
            << QByteArray("name,mmsi\r\naurora,211234560\r\n")
            << "Cannot read file \"%1\". It is 29 bytes, neither an image of 97 bytes nor a "
               "profile (a profile begins with \"{\")";
        QTest::newRow("comment before the profile")
            << "// aurora\n" + writeProfile(boat())
            << "File \"%1\", line 1: JSON has no comments: use the profile's notes.";
    }
    void unreadableFileEndsTheStart() {
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        writeFile(path("boat.json"), text);
        BoxCatcher boxes;
        auto form = startWith(exeFolder, path("boat.json"));
        QVERIFY(boxes.waitFor(1));
        QVERIFY(!form->started());
        QCOMPARE(boxes.seen[0].title, ProgramTitle);
        QCOMPARE(boxes.seen[0].icon, QMessageBox::Critical);
        QCOMPARE(boxes.seen[0].text, message.arg(path("boat.json")));
        form.reset();
        QCOMPARE(fileBytes(path("boat.json")), text);
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files), QStringList{"boat.json"});
        nothingBesideTheExecutable();
    }

    // The failed-close rule on the file given: it cannot be written (a
    // folder of that name), the box shows, the window stays open.
    void failedCloseKeepsTheWindowOpen() {
        QVERIFY(QDir(elsewhere.path()).mkdir(QStringLiteral("boat.json")));
        auto form = startWith(exeFolder, path("boat.json"));
        QVERIFY(form->started());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        BoxCatcher boxes;
        QVERIFY(!form->close());
        QVERIFY(boxes.waitFor(1));
        QVERIFY2(boxes.seen[0].text.contains(path("boat.json")), qPrintable(boxes.seen[0].text));
        QVERIFY(form->isVisible());
        QVERIFY(QDir(elsewhere.path()).rmdir(QStringLiteral("boat.json")));
        QVERIFY(form->close());
        QCOMPARE(readSettingsDocument(path("boat.json"), ContentRule::NamedFile)->form,
                 SettingsForm::Profile);
        nothingBesideTheExecutable();
    }
};

VESKAL_TEST_MAIN(TestSettingsOption)
#include "test_settings_option.moc"
