// SPDX-License-Identifier: GPL-3.0-or-later
// Renders a text the way a message window of the program shows it (a label in
// the toolkit's default font and colours), so that a screenshot can be
// searched for it: the test reads the window's text as a person would, by
// looking at it.
//
//   text_image <text> <out.png>

#include <QApplication>
#include <QLabel>
#include <QPixmap>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: text_image <text> <out.png>\n");
        return 2;
    }
    QLabel label(QString::fromLocal8Bit(argv[1]));
    label.adjustSize();
    return label.grab().save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
