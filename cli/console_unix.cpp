// SPDX-License-Identifier: GPL-3.0-or-later
#include "console.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace cli::platform {

// Ignores the file-size signal, fills closed descriptors from 0 to 2 with /dev/null, and tests
// descriptor 0 for a terminal.
bool prepareProcess() {
    std::signal(SIGXFSZ, SIG_IGN);
    bool outputClosed = false;
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1)
            continue;
        if (fd == 1)
            outputClosed = true;
        const int standIn = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        // open() takes the lowest free descriptor, so going up from 0 it is normally fd itself and
        // needs no copy.
        if (standIn >= 0 && standIn != fd) {
            ::dup2(standIn, fd);
            ::close(standIn);
        }
    }
    return outputClosed;
}

bool standardInputIsTerminal() {
    return ::isatty(0) == 1;
}

} // namespace cli::platform
