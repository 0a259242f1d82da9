// SPDX-License-Identifier: GPL-3.0-or-later
#include "end_signals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

// The signals arrive on whatever thread the system picks, at any point of
// the program. Their handler only writes a byte into a pipe, which is safe
// there; the event loop reads it on the window's thread and ends the
// session from there.
namespace {
constexpr int EndSignals[] = {SIGTERM, SIGHUP, SIGINT};
int signalPipe[2] = {-1, -1};
struct sigaction previousActions[std::size(EndSignals)];

void onEndSignal(int) {
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}
} // namespace

// Without a pipe the signals keep their default, which ends the program
// without saving.
int catchEndSignals() {
    if (pipe(signalPipe) != 0)
        return -1;
    for (const int fd : signalPipe) {
        fcntl(fd, F_SETFD, FD_CLOEXEC);
        fcntl(fd, F_SETFL, O_NONBLOCK);
    }
    struct sigaction action = {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(EndSignals); ++i) {
        sigaction(EndSignals[i], nullptr, &previousActions[i]);
        // A signal ignored from the start (nohup) stays ignored.
        if (previousActions[i].sa_handler != SIG_IGN)
            sigaction(EndSignals[i], &action, nullptr);
    }
    return signalPipe[0];
}

void drainEndSignals() {
    char bytes[16];
    while (read(signalPipe[0], bytes, sizeof bytes) > 0) {
    }
}

void releaseEndSignals() {
    if (signalPipe[0] < 0)
        return;
    for (std::size_t i = 0; i < std::size(EndSignals); ++i)
        sigaction(EndSignals[i], &previousActions[i], nullptr);
    for (int& fd : signalPipe) {
        close(fd);
        fd = -1;
    }
}
