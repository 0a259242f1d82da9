// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop session or the system ends while the window is in use: the
// program gets SIGTERM or SIGHUP, Ctrl+C in its terminal (SIGINT), or the
// session manager's order to end. The edits accepted so far are saved with
// no box shown, the port is closed, and the event loop ends, also when a
// message box is open at that moment.

#include "file_size_limit.h"
#include "form_driver.h"
#include "pty_peer.h"
#include "serial_link.h"
#include "session.h"
#include "session_end.h"
#include "session_end_driver.h"

#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <csignal>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {
QByteArray identityBytes(const QByteArray& file) {
    return file.left(5);
}
} // namespace

class SessionEndTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        folder = std::make_unique<ExeFolder>();
        com1 = std::make_unique<PtyPeer>();
        saveSettings(folder->datPath(), oldImage());
        form = openForm(*folder);
        form->Com232Port->setDeviceForPort([this](int) { return com1->devicePath(); });
        sessionEnd = std::make_unique<SessionEnd>(*form, form->session());

        // An accepted edit, then a value typed and not accepted.
        typeInto(form->MMSI, QStringLiteral("123456789"));
        QTest::keyClick(form->MMSI, Qt::Key_Tab);
        QCOMPARE(bytesAt(ConfigImage, 0, 5), QByteArray::fromHex("1234567890"));
    }

    void cleanup() {
        sessionEnd.reset();
        form.reset();
        com1.reset();
        folder.reset();
    }

    void signalSavesTheEditsAndEnds_data() {
        QTest::addColumn<int>("signal"); // 0: the session manager's order instead
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
        QTest::newRow("SIGINT") << SIGINT;
        // It comes to the application as a request to quit.
        QTest::newRow("the session manager's order to end") << 0;
    }
    void signalSavesTheEditsAndEnds() {
        QFETCH(int, signal);
        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
        QCOMPARE(com1->read(98).size(), 98);
        QVERIFY(form->Com232Port->PortOpen());
        typeInto(form->Freq[0], QStringLiteral("157000"));

        BoxCatcher boxes;
        QCOMPARE(runUntilEnd([signal] { endTheSession(signal); }), 0);
        QVERIFY(!form->Com232Port->PortOpen());
        const QByteArray saved = fileBytes(folder->datPath());
        QCOMPARE(saved.size(), 97);
        QCOMPARE(identityBytes(saved), QByteArray::fromHex("1234567890"));
        QCOMPARE(saved.mid(12, 4), QByteArray::fromHex("15507500")); // 157000 was not accepted
        QVERIFY(boxes.seen.isEmpty());
    }

    // The end comes while a message box waits for an answer: the box's loop
    // ends with the program's, and nothing is shown or saved afterwards.
    void messageBoxOpenAtTheEnd() {
        typeInto(form->Freq[0], QStringLiteral("155090"));
        EndAtTheFirstBox end;
        QCOMPARE(runUntilEnd([this] { QTest::keyClick(form->Freq[0], Qt::Key_Tab); }), 0);
        end.stop();
        QCOMPARE(end.shown, QStringLiteral("Frequence data Error!"));
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QVERIFY(form->isVisible()); // the window's own close did not run
        const QByteArray saved = fileBytes(folder->datPath());
        QCOMPARE(identityBytes(saved), QByteArray::fromHex("1234567890"));
        QCOMPARE(saved.mid(12, 4), QByteArray::fromHex("15507500"));

        // What main does next: the window goes away without closing again.
        BoxCatcher boxes;
        ConfigImage[0] = 0x77;
        sessionEnd.reset();
        form.reset();
        QTest::qWait(100);
        QVERIFY(boxes.seen.isEmpty());
        QCOMPARE(fileBytes(folder->datPath()), saved);
    }

    // A save that fails (the file-size limit stands in for a full disk) has
    // nobody to tell: the old file stays whole, no temporary file is left,
    // and the program still ends, with a failure status.
    void failedSaveKeepsTheOldFileAndEnds() {
        BoxCatcher boxes;
        const int status =
            withFileSizeLimit(40, [] { return runUntilEnd([] { kill(getpid(), SIGTERM); }); });

        QCOMPARE(status, 1);
        QVERIFY(boxes.seen.isEmpty());
        QCOMPARE(fileBytes(folder->datPath()), bytesAt(oldImage(), 0, 97));
        QCOMPARE(QDir(folder->dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"Veskal.Dat"});
    }

    // The settings file cannot be written at all: the edits go to the
    // fallback copy in the user's own data folder, and the end still fails.
    void failedSaveLeavesACopy() {
        QVERIFY(QFile::remove(folder->datPath()));
        QVERIFY(QDir().mkpath(folder->datPath()));
        const QString copy = fallbackCopyPath(folder->datPath());
        QFile::remove(copy);

        QCOMPARE(runUntilEnd([] { kill(getpid(), SIGTERM); }), 1);
        QCOMPARE(identityBytes(fileBytes(copy)), QByteArray::fromHex("1234567890"));
        QCOMPARE(fileBytes(copy).size(), 97);
        QVERIFY(QFile::remove(copy));
    }

private:
    static TConfigImage oldImage() {
        TConfigImage image = DefaultImage;
        image[offs::DscAtisMode] = 3;
        return image;
    }

    std::unique_ptr<ExeFolder> folder;
    std::unique_ptr<PtyPeer> com1;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<SessionEnd> sessionEnd;
};

VESKAL_TEST_MAIN(SessionEndTest)
#include "test_session_end.moc"
