// SPDX-License-Identifier: GPL-3.0-or-later
// The floor for veskal-cli's start: a QtCore program that prints one line.

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    const QCoreApplication app(argc, argv);
    std::puts("one line");
    return 0;
}
