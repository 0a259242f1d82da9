// SPDX-License-Identifier: GPL-3.0-or-later
// The core's Send and its close-then-save step against a pseudo-terminal.

#include "pty_peer.h"
#include "serial_link.h"
#include "session.h"
#include "settings_file.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

Q_DECLARE_METATYPE(PortCloseFailure)
Q_DECLARE_METATYPE(SettingsForm)

namespace {
TConfigImage numbered() {
    TConfigImage image;
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(0x20 + i);
    return image;
}
} // namespace

class TestSessionPort : public QObject {
    Q_OBJECT
    QTemporaryDir home_;

private slots:
    // The fallback copies go to a data folder of this test's own, not the
    // user's, nor the one the widget tests share: this test empties and
    // blocks that folder, which must not pull a copy from under a test
    // running beside it.
    void initTestCase() {
        QVERIFY(home_.isValid());
        qputenv("HOME", QFile::encodeName(home_.path()));
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(fallbackCopyPath(QStringLiteral("/x/Veskal.Dat")).startsWith(home_.path()));
    }

    // Each Send reopens the port and puts image bytes 0-95 and two zero
    // bytes on the line; the port stays open.
    void sendPutsTheFrameOnTheLine() {
        PtyPeer radio;
        SerialPortControl port([&](int) { return radio.devicePath(); });
        std::vector<std::uint8_t> txBuffer(TxBufferSize, 0);
        const QByteArray frame = bytesOf(numbered()).left(96) + QByteArray(2, 0);
        for (int send = 0; send < 2; ++send) {
            sendImage(port, numbered(), txBuffer);
            QVERIFY(port.PortOpen());
            QCOMPARE(radio.read(98), frame);
        }
        QCOMPARE(radio.readAll(), QByteArray());
    }

    // A port that fails to close (its line went dead with a frame still
    // waiting to leave): the window's close stops before the save, the
    // session's end saves all the same. The port is closed either way.
    void aPortThatFailsToClose_data() {
        QTest::addColumn<PortCloseFailure>("rule");
        QTest::addColumn<bool>("saved");
        QTest::newRow("stops the save") << PortCloseFailure::StopsTheSave << false;
        QTest::newRow("is passed over") << PortCloseFailure::IsPassedOver << true;
    }
    void aPortThatFailsToClose() {
        QFETCH(PortCloseFailure, rule);
        QFETCH(bool, saved);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Veskal.Dat"));
        PtyPeer radio;
        SerialPortControl port([&](int) { return radio.devicePath(); });
        port.setPortOpen(true);
        radio.hangUp();
        try {
            port.setOutput(std::vector<std::uint8_t>(TxBufferSize, 0));
        } catch (const std::runtime_error&) {
        }

        bool threw = false;
        try {
            closePortAndSave(port, SettingsSource{path}, numbered(), rule);
        } catch (const std::runtime_error&) {
            threw = true;
        }
        QCOMPARE(threw, !saved);
        QVERIFY(!port.PortOpen());
        QCOMPARE(fileBytes(path), saved ? bytesOf(numbered()) : QByteArray());
    }

    // The cable was pulled after a Send that had left: the window's close
    // closes the vanished device and saves at the first try.
    void aVanishedDeviceDoesNotStopTheSave() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Veskal.Dat"));
        PtyPeer radio;
        SerialPortControl port([&](int) { return radio.devicePath(); });
        std::vector<std::uint8_t> txBuffer(TxBufferSize, 0);
        sendImage(port, numbered(), txBuffer);
        QCOMPARE(radio.read(98).size(), 98);
        radio.hangUp();

        closePortAndSave(port, SettingsSource{path}, numbered(), PortCloseFailure::StopsTheSave);
        QVERIFY(!port.PortOpen());
        QCOMPARE(fileBytes(path), bytesOf(numbered()));
    }

    // A save that fails is thrown under both rules; a closed port is left alone.
    void aFailedSaveIsThrown_data() { aPortThatFailsToClose_data(); }
    void aFailedSaveIsThrown() {
        QFETCH(PortCloseFailure, rule);
        QTemporaryDir dir;
        SerialPortControl port([](int) { return QStringLiteral("/nonexistent/tty"); });
        const QString path = dir.filePath(QStringLiteral("missing/Veskal.Dat"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 closePortAndSave(port, SettingsSource{path}, numbered(), rule));
    }

    // A save that fails leaves a copy in the user's own data folder, under
    // the file's name and in its form, and the failure says where it is and
    // how to go on; a copy that cannot be written either is not mentioned.
    void aFailedSaveLeavesACopyAndSaysWhere_data() {
        QTest::addColumn<SettingsForm>("form");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("copyFolderBlocked");
        QTest::newRow("image") << SettingsForm::Image << "Veskal.Dat" << false;
        QTest::newRow("profile") << SettingsForm::Profile << "boat.json" << false;
        QTest::newRow("no copy either") << SettingsForm::Image << "Veskal.Dat" << true;
    }
    void aFailedSaveLeavesACopyAndSaysWhere() {
        QFETCH(SettingsForm, form);
        QFETCH(QString, name);
        QFETCH(bool, copyFolderBlocked);
        QTemporaryDir dir;
        // A folder of the file's name: the save fails for every user, root too.
        const QString path = dir.filePath(name);
        QVERIFY(QDir().mkpath(path));
        const QString copy = fallbackCopyPath(path);
        QVERIFY2(copy.endsWith(QStringLiteral("/Veskal/") + name), qPrintable(copy));
        const QString copyFolder = QFileInfo(copy).absolutePath();
        QFile::remove(copy);
        QDir(copyFolder).removeRecursively();
        if (copyFolderBlocked) {
            QFile blocker(copyFolder); // a file where the folder would be
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        SerialPortControl port([](int) { return QStringLiteral("/nonexistent/tty"); });

        QString failure;
        QString copyNamed; // as the failure carries it apart
        try {
            closePortAndSave(port, SettingsSource{path, ContentRule::NamedFile, form}, numbered(),
                             PortCloseFailure::StopsTheSave);
        } catch (const SavedElsewhere& e) {
            failure = QString::fromUtf8(e.what());
            copyNamed = e.copy;
        } catch (const std::runtime_error& e) {
            failure = QString::fromUtf8(e.what());
        }
        QFile::remove(copyFolder);

        QVERIFY2(failure.startsWith(QStringLiteral("Cannot create file \"%1\"").arg(path)),
                 qPrintable(failure));
        if (copyFolderBlocked) {
            QVERIFY2(!failure.contains(QStringLiteral("copy")), qPrintable(failure));
            return;
        }
        const QString shown = QDir::toNativeSeparators(copy);
        QVERIFY2(failure.endsWith(
                     QStringLiteral(". A copy of the settings was saved as \"%1\": to go on "
                                    "with it, start Veskal with --settings and that file, or "
                                    "move Veskal's folder somewhere you can write")
                         .arg(shown)),
                 qPrintable(failure));
        QCOMPARE(failure.count(shown), 1);
        QCOMPARE(copyNamed, copy);
        const auto back = readSettingsDocument(copy, ContentRule::NamedFile);
        QVERIFY(back);
        QCOMPARE(back->form, form);
        QCOMPARE(bytesOf(back->image), bytesOf(numbered()));
        if (form == SettingsForm::Image)
            QCOMPARE(fileBytes(copy), bytesOf(numbered()));
        QDir(copyFolder).removeRecursively();
    }
};

QTEST_GUILESS_MAIN(TestSessionPort)
#include "test_session_port.moc"
