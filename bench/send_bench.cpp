// SPDX-License-Identifier: GPL-3.0-or-later
// Measures Send through the real window against a pseudo-terminal: how long
// from the click until the last of the 98 bytes is at the far end, and how
// long the Send handler itself holds the event loop.

#include "main_window.h"
#include "pty_peer.h"
#include "serial_link.h"
#include "veskal_application.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {
constexpr int Runs = 50;
constexpr int WarmUpRuns = 3;

// CPU time of this thread: unlike the wall clock it does not count waiting
// for the disk or for other programs on a busy machine.
double threadCpuMicros() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 != 0 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

void report(const char* what, const std::vector<double>& micros) {
    std::printf("%-40s median %8.1f us   min %8.1f us   max %8.1f us   (%zu runs)\n", what,
                median(micros), *std::min_element(micros.begin(), micros.end()),
                *std::max_element(micros.begin(), micros.end()), micros.size());
}
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    VeskalApplication app(argc, argv);
    QTemporaryDir exeDir;
    PtyPeer radio;
    TForm1 form(exeDir.filePath(QStringLiteral("Veskal")));
    form.Com232Port->setDeviceForPort([&radio](int) { return radio.devicePath(); });
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        std::fprintf(stderr, "window not shown\n");
        return 1;
    }

    // The button emits released just before clicked; the handler is the
    // first slot on clicked, so a later slot marks its end.
    QElapsedTimer handler;
    double handlerCpuStart = 0;
    std::vector<double> handlerMicros;
    std::vector<double> handlerCpuMicros;
    QObject::connect(form.BitBtn2, &QPushButton::released, [&] {
        handlerCpuStart = threadCpuMicros();
        handler.start();
    });
    QObject::connect(form.BitBtn2, &QPushButton::clicked, [&] {
        handlerMicros.push_back(static_cast<double>(handler.nsecsElapsed()) / 1000.0);
        handlerCpuMicros.push_back(threadCpuMicros() - handlerCpuStart);
    });

    std::vector<double> lineMicros;
    for (int run = 0; run < WarmUpRuns + Runs; ++run) {
        QElapsedTimer line;
        line.start();
        QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
        if (radio.read(static_cast<qsizetype>(TxBufferSize)).size() !=
            static_cast<qsizetype>(TxBufferSize)) {
            std::fprintf(stderr, "run %d: the frame did not arrive whole\n", run);
            return 1;
        }
        if (run >= WarmUpRuns)
            lineMicros.push_back(static_cast<double>(line.nsecsElapsed()) / 1000.0);
    }
    handlerMicros.erase(handlerMicros.begin(), handlerMicros.begin() + WarmUpRuns);
    handlerCpuMicros.erase(handlerCpuMicros.begin(), handlerCpuMicros.begin() + WarmUpRuns);

    report("Send click to last byte at the far end", lineMicros);
    report("BitBtn2Click handler, wall clock", handlerMicros);
    report("BitBtn2Click handler, CPU time", handlerCpuMicros);
    std::printf("handler median (wall clock) %s 1 ms\n",
                median(handlerMicros) < 1000.0 ? "under" : "NOT under");
    return 0;
}
