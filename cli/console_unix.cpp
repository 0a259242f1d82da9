// SPDX-License-Identifier: GPL-3.0-or-later
#include "console.h"

#include <QRegularExpression>

#include <csignal>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace cli::platform {

bool prepareProcess() {
    std::signal(SIGXFSZ, SIG_IGN);
    bool outputClosed = false;
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1)
            continue;
        if (fd == 1)
            outputClosed = true;
        const int standIn = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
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

void discardTerminalInput() {
    if (::isatty(0) == 1)
        ::tcflush(0, TCIFLUSH);
}

QString shellWord(const QString& word) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./:=@%+,-]+$"));
    if (plain.match(word).hasMatch())
        return word;
    QString quoted = word;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace cli::platform
