// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up and shut-down cases that only Windows has: a file that another
// program holds open and shares with no one.

#include "startup_fixture.h"

#include "dialogs.h"

#include <QDir>

#include <windows.h>

namespace {
class TestStartupWindows : public QObject {
    Q_OBJECT
private slots:
    // Windows' own way for a settings file to be out of reach: another
    // program holds it open and shares it with no one. Start-up shows why it
    // cannot be read and opens on the default image; closing cannot replace
    // it, so the box shows and the window stays open with the file untouched;
    // once the other program lets go, closing saves.
    void fileHeldOpenByAnotherProgram() {
        ExeFolder folder;
        const QByteArray old(97, 0x22);
        writeFileBytes(folder.datPath(), old);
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
    }
};
} // namespace

std::unique_ptr<QObject> systemStartupCases() {
    return std::make_unique<TestStartupWindows>();
}

#include "test_startup_windows.moc"
