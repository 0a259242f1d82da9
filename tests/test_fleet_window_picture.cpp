// SPDX-License-Identifier: GPL-3.0-or-later
// The fleet window's picture: the window as it opens at its first start on
// a 1440 x 900 screen (the primary one of two), on a fleet of three vessels, after a round of the
// three to a pseudo-terminal, equals docs/fleet-window.png to the pixel, on
// every Qt release the program is built with. The record's clock is the
// test's (a line every two seconds from a fixed moment), so the times in
// the record pane are the same at every run.
//
// With VESKAL_WRITE_FLEET_PICTURE=<file> set, the picture drawn is written
// there instead (to take it again after a deliberate change of the window).

#include "fleet_window.h"
#include "headless_process.h"
#include "port_choice.h"
#include "pty_peer.h"
#include "test_files.h"
#include "veskal_application.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <ctime>
#include <memory>

namespace {
// The fleet window's settings: a first start in every test.
QString configFolder;

const QString Reference = QStringLiteral(VESKAL_SOURCE_DIR "/docs/fleet-window.png");

// Runs veskal-cli in folder; its exit status.
int runCli(const QStringList& arguments, const QString& folder) {
    const ProcessRun run = runWithoutDisplay(QStringLiteral(VESKAL_CLI), arguments, folder);
    if (run.status != 0)
        qWarning("veskal-cli %s: %s", qPrintable(arguments.join(' ')), run.error.constData());
    return run.status;
}

// The differing pixels of two pictures of one size.
int differingPixels(const QImage& a, const QImage& b) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return count;
}
} // namespace

class FleetWindowPictureTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(QDir(configFolder).removeRecursively()); }

    void afterARoundOfThree() {
        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString fleet = work.filePath(QStringLiteral("fleet"));
        QVERIFY(QDir().mkpath(fleet));
        writeFileBytes(QDir(fleet).filePath("vessels.csv"),
                       "name,mmsi,atis-mmsi,channel.20,notes\n"
                       "aurora,211234560,921123456,,Skipper Ann\n"
                       "borealis,244123456,,156500,\n"
                       "calypso,211234570,,,\n");
        QCOMPARE(runCli({"new", "base.json"}, fleet), 0);
        QCOMPARE(runCli({"set", "base.json", "band=UK", "channel.5=157000"}, fleet), 0);
        QCOMPARE(runCli({"fleet", "base.json", "vessels.csv", "-o", "vessels"}, fleet), 0);

        FleetWindow window(fleet, [] { return SerialPortList{}; });
        QDateTime next(QDate(2027, 1, 2), QTime(3, 40, 6), QTimeZone::utc());
        window.setRecordClock([&next] {
            const QDateTime now = next;
            next = next.addSecs(2);
            return now;
        });
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_COMPARE(window.folder(), fleet);

        // The round by the keyboard, as a technician at the quay goes
        // through it: the port typed, Start round, then Send at each
        // prompt once it has been shown long enough to count. The port is
        // named by a link in the current folder: the pseudo-terminal's own
        // name changes from run to run, and the record shows the name typed.
        PtyPeer radio;
        QVERIFY(QDir::setCurrent(work.path()));
        QVERIFY(QFile::link(radio.devicePath(), work.filePath(QStringLiteral("cable"))));
        window.Port->setEditText(QStringLiteral("./cable"));
        QTest::keyClick(&window, Qt::Key_R, Qt::AltModifier);
        QTRY_VERIFY(window.roundRunning());
        for (int vessel = 0; vessel < 3; ++vessel) {
            QTest::qWait(FleetWindow::SendDelayMs + 100);
            QTest::keyClick(&window, Qt::Key_E, Qt::AltModifier);
            QCOMPARE(radio.readAll(300), window.round()->radios()[vessel].frame);
        }
        QTRY_VERIFY(!window.roundRunning());
        QTest::qWait(100);

        const QImage drawn = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QByteArray writeTo = qgetenv("VESKAL_WRITE_FLEET_PICTURE");
        if (!writeTo.isEmpty()) {
            QVERIFY(drawn.save(QString::fromLocal8Bit(writeTo)));
            QSKIP("the picture was written, not compared");
        }
        const QImage reference = QImage(Reference).convertToFormat(QImage::Format_RGB32);
        QVERIFY2(!reference.isNull(), qPrintable(Reference));
        const QString saved = QDir(QStringLiteral(VESKAL_BINARY_DIR)).filePath("fleet-window.png");
        if (drawn.size() != reference.size()) {
            drawn.save(saved);
            QFAIL(qPrintable(QStringLiteral("the window is %1 x %2, the picture %3 x %4; drawn: %5")
                                 .arg(drawn.width())
                                 .arg(drawn.height())
                                 .arg(reference.width())
                                 .arg(reference.height())
                                 .arg(saved)));
        }
        const int differing = differingPixels(drawn, reference);
        if (differing != 0) {
            drawn.save(saved);
            QFAIL(qPrintable(
                QStringLiteral("%1 pixels differ from %2; drawn: %3 (after a deliberate change of "
                               "the window, on both Qt releases, it is the new picture)")
                    .arg(differing)
                    .arg(Reference, saved)));
        }
    }

    // At its first start on a wide screen, the window opens wide enough
    // for a sheet of many columns, every one of them on screen and the
    // window within the screen.
    void firstStartWidensForTheColumns() {
        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString fleet = work.filePath(QStringLiteral("fleet"));
        QVERIFY(QDir().mkpath(fleet));
        QByteArray heading = "name,mmsi", row = "aurora,211234560";
        for (int channel = 1; channel <= 14; ++channel) {
            heading += ",channel." + QByteArray::number(channel);
            row += ",156025";
        }
        writeFileBytes(QDir(fleet).filePath("vessels.csv"), heading + ",notes\n" + row + ",\n");
        QCOMPARE(runCli({"new", "base.json"}, fleet), 0);

        QScreen* wide = QGuiApplication::screens().value(1);
        QVERIFY(wide);
        FleetWindow window(fleet, [] { return SerialPortList{}; });
        const int firstWidth = window.width();
        window.move(wide->availableGeometry().topLeft() + QPoint(40, 40));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(window.folder(), fleet);
        QTest::qWait(50);
        const QHeaderView* header = window.VesselTable->horizontalHeader();
        QVERIFY2(window.width() > firstWidth, qPrintable(QString::number(window.width())));
        QVERIFY2(header->length() <= window.VesselTable->viewport()->width(),
                 qPrintable(QStringLiteral("%1 against %2")
                                .arg(header->length())
                                .arg(window.VesselTable->viewport()->width())));
        QVERIFY(wide->availableGeometry().contains(window.frameGeometry()));
    }
};

int main(int argc, char** argv) {
    // A screen of a size a laptop has, from the offscreen platform's own
    // description of its screens, at 96 dpi; the times of the table in UTC.
    QTemporaryDir setup;
    const QString screens = setup.filePath(QStringLiteral("screens.json"));
    writeFileBytes(screens, R"({"screens": [{"name": "Screen", "x": 0, "y": 0, "width": 1440,
                                "height": 900, "logicalDpi": 96, "logicalBaseDpi": 96,
                                "dpr": 1},
                               {"name": "Wide", "x": 1440, "y": 0, "width": 2560,
                                "height": 1440, "logicalDpi": 96, "logicalBaseDpi": 96,
                                "dpr": 1}]})");
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.toLocal8Bit());
    qputenv("TZ", "UTC");
    tzset();
    // The window's size and folder of a first start, kept in the test's own
    // folder.
    configFolder = setup.filePath(QStringLiteral("config"));
    qputenv("XDG_CONFIG_HOME", configFolder.toLocal8Bit());
    QStandardPaths::setTestModeEnabled(true);
    VeskalApplication app(argc, argv);
    // As the program sets it up for the fleet window.
    VeskalApplication::setFont(fleetWindowFont());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, configFolder);
    FleetWindowPictureTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_fleet_window_picture.moc"
