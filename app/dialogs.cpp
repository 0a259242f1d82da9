// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

// Shows the program's modal boxes, both through runBox, which reads ProgramTitle for the caption
// each time. The title starts empty, so it has to be set before the first box.
QString ProgramTitle;

QString programTitleFor(const QString& exePath) {
    // "C:/Apps/VESKAL.v2.exe" gives "VESKAL" here and "Veskal" below.
    const QString name = QFileInfo(exePath).fileName().section(QLatin1Char('.'), 0, 0);
    return name.left(1) + name.mid(1).toLower();
}

QString errorBoxText(const QString& message) {
    // "Port not found" gains a "."; a text that already ends in "." stays the same.
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

namespace {
void runBox(QMessageBox::Icon icon, const QString& text) {
    QMessageBox box(icon, ProgramTitle, text, QMessageBox::NoButton);
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    // The box takes its final size before its frame is measured for centring.
    box.adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = box.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        box.move(frame.topLeft());
    }
    box.exec();
}
} // namespace

void showMessage(const QString& text) {
    runBox(QMessageBox::NoIcon, text);
}

void showErrorBox(const QString& message) {
    runBox(QMessageBox::Critical, errorBoxText(message));
}
