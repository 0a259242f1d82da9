// The core's Send and its close-then-save step against a pseudo-terminal.

#include "pty_peer.h"
#include "serial_link.h"
#include "session.h"
#include "settings_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

Q_DECLARE_METATYPE(PortCloseFailure)

namespace {
QByteArray bytesOf(const TConfigImage& image) {
    return QByteArray(reinterpret_cast<const char*>(image.data()), 97);
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TConfigImage numbered() {
    TConfigImage image;
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(0x20 + i);
    return image;
}
} // namespace

class TestSessionPort : public QObject {
    Q_OBJECT
private slots:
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
            closePortAndSave(port, path, numbered(), rule);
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

        closePortAndSave(port, path, numbered(), PortCloseFailure::StopsTheSave);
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
                                 closePortAndSave(port, path, numbered(), rule));
    }
};

QTEST_GUILESS_MAIN(TestSessionPort)
#include "test_session_port.moc"
