// SPDX-License-Identifier: GPL-3.0-or-later
// Stands in for the radio on one serial line, as a process of its own: prints
// the device path of its pseudo-terminal, then appends every byte that
// arrives on the line to the capture file until it is terminated.
//
//   pty_radio <capture-file>

#include "process_start.h"
#include "pty_peer.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv) {
    // Quiet on a bare system's C locale, as the programs it stands beside.
    prepareProcessForQt();
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: pty_radio <capture-file>\n");
        return 2;
    }
    QFile capture(QString::fromLocal8Bit(argv[1]));
    if (!capture.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "pty_radio: %s\n", qPrintable(capture.errorString()));
        return 1;
    }
    PtyPeer radio;
    std::printf("%s\n", qPrintable(radio.devicePath()));
    std::fflush(stdout);
    for (;;) {
        const QByteArray bytes = radio.readAll(20);
        if (!bytes.isEmpty() && (capture.write(bytes) != bytes.size() || !capture.flush()))
            return 1;
    }
}
