// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a settings file: the file beside the executable, read as an image
// whatever it holds, and a file the user names, which is an image of exactly
// 97 bytes or a profile, and refused with its reason otherwise.

#include "config_image.h"
#include "profile.h"
#include "settings_file.h"
#include "test_files.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

namespace {
TConfigImage boat() {
    TConfigImage image = DefaultImage;
    image[offs::DscAtisMode] = 3;
    image[offs::MMSI] = '2';
    return image;
}

QByteArray inUtf16(const QByteArray& utf8, QStringConverter::Encoding encoding) {
    QStringEncoder encoder(encoding, QStringEncoder::Flag::WriteBom);
    return encoder.encode(QString::fromUtf8(utf8));
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The message of what reading path under the strict rule throws, or "" when
// it reads.
QString refusalOf(const QString& path) {
    try {
        readSettingsDocument(path, ContentRule::NamedFile);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}
} // namespace

class TestSettingsDocument : public QObject {
    Q_OBJECT
private slots:
    // Beside the executable, any content is image bytes: a short file fills
    // only its own bytes, a long one its first 97, and text stays bytes.
    void defaultFileIsAlwaysAnImage_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("97 bytes") << bytesOf(boat());
        QTest::newRow("10 bytes") << QByteArray("2112345600");
        QTest::newRow("200 bytes") << QByteArray(200, 0x41);
        QTest::newRow("a profile's text") << writeProfile(boat());
        QTest::newRow("empty") << QByteArray();
    }
    void defaultFileIsAlwaysAnImage() {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = settingsPath(dir.path() + QLatin1Char('/'));
        writeFile(path, content);
        const auto document = readSettingsDocument(path, ContentRule::DefaultFile);
        QVERIFY(document);
        QCOMPARE(document->form, SettingsForm::Image);
        QByteArray expected = content.left(97);
        expected.append(QByteArray(97 - expected.size(), '\0'));
        QCOMPARE(bytesOf(document->image), expected);
    }

    // Nothing there is no file under either rule; a folder is none only
    // beside the executable, and a named folder says what it is.
    void missingFileAndFolder() {
        QTemporaryDir dir;
        const QString missing = dir.filePath("none.json");
        QCOMPARE(readSettingsDocument(missing, ContentRule::DefaultFile).has_value(), false);
        QCOMPARE(readSettingsDocument(missing, ContentRule::NamedFile).has_value(), false);
        QVERIFY(QDir(dir.path()).mkdir("Veskal.Dat"));
        const QString folder = dir.filePath("Veskal.Dat");
        QCOMPARE(readSettingsDocument(folder, ContentRule::DefaultFile).has_value(), false);
        QCOMPARE(refusalOf(folder),
                 QStringLiteral("Cannot open file \"%1\". It is a folder").arg(folder));
    }

    // A named file is an image of exactly 97 bytes, or a profile in UTF-8 or
    // UTF-16 with its byte-order mark, after any blanks.
    void namedFileReadsImageOrProfile_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("profile");
        const QByteArray text = writeProfile(boat());
        QTest::newRow("image") << bytesOf(boat()) << false;
        QTest::newRow("image beginning with a brace")
            << QByteArray(1, '{') + bytesOf(boat()).mid(1) << false;
        QTest::newRow("UTF-8") << text << true;
        QTest::newRow("UTF-8 with byte-order mark and blanks")
            << QByteArray("\xEF\xBB\xBF \r\n\t") + text << true;
        QTest::newRow("UTF-16 LE") << inUtf16(text, QStringConverter::Utf16LE) << true;
        QTest::newRow("UTF-16 BE") << inUtf16(text, QStringConverter::Utf16BE) << true;
        QTest::newRow("trailing blanks up to 1 MiB")
            << text + QByteArray(NamedFileSizeLimit - text.size(), ' ') << true;
    }
    void namedFileReadsImageOrProfile() {
        QFETCH(QByteArray, content);
        QFETCH(bool, profile);
        QTemporaryDir dir;
        const QString path = dir.filePath("boat.json");
        writeFile(path, content);
        const auto document = readSettingsDocument(path, ContentRule::NamedFile);
        QVERIFY(document);
        QCOMPARE(document->form, profile ? SettingsForm::Profile : SettingsForm::Image);
        QCOMPARE(bytesOf(document->image), profile ? bytesOf(boat()) : content);
        // Bytes already read come out the same.
        const SettingsDocument fromBytes =
            settingsDocumentFromBytes(content, ContentRule::NamedFile, "-");
        QCOMPARE(fromBytes.form, document->form);
        QCOMPARE(bytesOf(fromBytes.image), bytesOf(document->image));
    }

    // Whatever is neither is refused with its reason, not taken for image
    // bytes the radio would get.
    void namedFileRefusesOtherContent_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message"); // after "Cannot read file "<path>". " or the file
        const QByteArray text = writeProfile(boat());
        QTest::newRow("empty") << QByteArray()
                               << "It is empty, neither an image of 97 bytes nor a profile";
        QTest::newRow("spreadsheet")
            << QByteArray("name,mmsi\r\naurora,211234560\r\n")
            << "It is 29 bytes, neither an image of 97 bytes nor a profile (a profile begins "
               "with \"{\")";
        QTest::newRow("one byte") << QByteArray(1, '\0')
                                  << "It is 1 byte, neither an image of 97 bytes nor a profile "
                                     "(a profile begins with \"{\")";
        QTest::newRow("image and one byte more")
            << bytesOf(boat()) + '\0'
            << "It is 98 bytes, neither an image of 97 bytes nor a profile (a profile begins "
               "with \"{\")";
        QTest::newRow("line comment before the brace")
            << "\n// aurora\n" + text << "line 2: JSON has no comments: use the profile's notes";
        QTest::newRow("hash comment before the brace")
            << "# aurora\n" + text << "line 1: JSON has no comments: use the profile's notes";
        QTest::newRow("UTF-16 comment before the brace")
            << inUtf16("\n\n# aurora\n" + text, QStringConverter::Utf16LE)
            << "line 3: JSON has no comments: use the profile's notes";
        QTest::newRow("JSON, not an object")
            << QByteArray("[]")
            << "It is 2 bytes, neither an image of 97 bytes nor a profile (a "
               "profile begins with \"{\")";
        QTest::newRow("a heading, no brace") << QByteArray("# Fleet\n")
                                             << "It is 8 bytes, neither an image of 97 bytes nor a "
                                                "profile (a profile begins with \"{\")";
        QTest::newRow("UTF-16 without its byte-order mark")
            << inUtf16(text, QStringConverter::Utf16LE).mid(2)
            << "It looks like UTF-16 text without its byte-order mark: save it as UTF-8";
        QTest::newRow("UTF-16 BE without its byte-order mark")
            << inUtf16(text, QStringConverter::Utf16BE).mid(2)
            << "It looks like UTF-16 text without its byte-order mark: save it as UTF-8";
        QTest::newRow("broken UTF-16") << QByteArray("\xFF\xFE{\0\x00\xDC \0}\0", 10)
                                       << "It begins as UTF-16 text but is not valid UTF-16";
        QTest::newRow("over 1 MiB") << text + QByteArray(NamedFileSizeLimit + 1 - text.size(), ' ')
                                    << "It holds 1,048,577 bytes (1.0 MiB), more than the 1 MiB "
                                       "a settings file may hold";
    }
    void namedFileRefusesOtherContent() {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath("boat.json");
        writeFile(path, content);
        const QString refusal = refusalOf(path);
        QVERIFY2(refusal == QStringLiteral("Cannot read file \"%1\". %2").arg(path, message) ||
                     refusal == QStringLiteral("File \"%1\", %2").arg(path, message),
                 qPrintable(refusal));
        // The file is left as it was.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
    }

    // Messages about a UTF-16 profile give the line as the user's editor
    // shows it, and the name given for bytes read elsewhere.
    void utf16ProfileErrorNamesItsLine() {
        QByteArray text = writeProfile(boat());
        const int line = 1 + static_cast<int>(text.left(text.indexOf("\"mmsi\"")).count('\n'));
        text.replace("\"mmsi\"", "\"mmsy\"");
        for (auto encoding : {QStringConverter::Utf16LE, QStringConverter::Utf16BE}) {
            try {
                settingsDocumentFromBytes(inUtf16(text, encoding), ContentRule::NamedFile,
                                          "standard input");
                QFAIL("a misspelt key was read");
            } catch (const ProfileError& e) {
                QCOMPARE(e.line, line);
                QCOMPARE(e.file, QStringLiteral("standard input"));
            }
        }
    }

    // Bytes from a device are read to its end, no further than one byte
    // over the limit.
    void namedBytesStopOverTheLimit() {
        QByteArray big(3 * NamedFileSizeLimit, ' ');
        QBuffer buffer(&big);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QCOMPARE(readNamedBytes(buffer, "-").size(), NamedFileSizeLimit + 1);
        QByteArray small = writeProfile(boat());
        QBuffer whole(&small);
        QVERIFY(whole.open(QIODevice::ReadOnly));
        QCOMPARE(readNamedBytes(whole, "-"), small);
    }

    // A document goes out in its form and comes back the same.
    void writtenDocumentReadsBack() {
        QTemporaryDir dir;
        for (const SettingsForm form : {SettingsForm::Image, SettingsForm::Profile}) {
            const QString path = dir.filePath(form == SettingsForm::Image ? "b.dat" : "b.json");
            writeSettingsDocument(path, SettingsDocument{boat(), form, {}});
            const auto back = readSettingsDocument(path, ContentRule::NamedFile);
            QVERIFY(back);
            QCOMPARE(back->form, form);
            QCOMPARE(bytesOf(back->image), bytesOf(boat()));
        }
    }
};

QTEST_GUILESS_MAIN(TestSettingsDocument)
#include "test_settings_document.moc"
