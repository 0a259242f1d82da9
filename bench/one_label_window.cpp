// SPDX-License-Identifier: GPL-3.0-or-later
// The floor of the start-up benchmark for any window that draws text: a
// window of the program's size with one label in the program's font, built
// with the same compiler, flags and Qt. The font comes from the machine's
// fonts (Debian's fonts-liberation2), so the floor pays for the font database
// but not for faces built into the program.

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("One label"));
    window.setFixedSize(649, 417);
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    font.setPixelSize(13);
    font.setBold(true);
    window.setFont(font);
    auto* label = new QLabel(QStringLiteral("MMSI"), &window);
    label->setGeometry(32, 28, 37, 16);
    window.show();
    return app.exec();
}
