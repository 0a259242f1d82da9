// SPDX-License-Identifier: GPL-3.0-or-later
// A person at a terminal, for a program that needs one: runs the command on a
// pseudo-terminal of its own (a wide one, so that no question wraps) and
// types on it by the steps given, keeping what the terminal shows.
//
//   pty_keys <shown-file> <step>... -- <command> [<argument>...]
//
// Steps, in order:
//   wait:TEXT   until the terminal has shown TEXT once more than at the last
//               wait for it (control sequences and carriage returns left out)
//   sleep:MS    for MS milliseconds
//   type:KEYS   the keys, all in one write, as a paste or keys pressed at once
//               give them; \r is Enter, \n a line feed, \\ a backslash
// The shown text goes to shown-file as the command ends. Exits with the
// command's status, 124 when a wait saw nothing for 20 s (the command is then
// killed), 2 for a wrong call.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
int terminal = -1;
QByteArray shown;

// Takes what the terminal shows for up to ms milliseconds.
void collect(int ms) {
    QElapsedTimer clock;
    clock.start();
    do {
        pollfd watch{terminal, POLLIN, 0};
        const int left = static_cast<int>(qMax<qint64>(0, ms - clock.elapsed()));
        if (::poll(&watch, 1, qMin(left, 10)) > 0 && (watch.revents & POLLIN) != 0) {
            char chunk[4096];
            const ssize_t got = ::read(terminal, chunk, sizeof chunk);
            if (got > 0)
                shown.append(chunk, got);
        }
    } while (clock.elapsed() < ms);
}

QString plainText() {
    static const QRegularExpression controls(
        QStringLiteral("\\x1b\\[[0-9;?]*[a-zA-Z]|\\x1b\\][^\\x07]*\\x07|\\x1b[=>]|\\r"));
    return QString::fromUtf8(shown).remove(controls);
}

QByteArray keysOf(const QByteArray& text) {
    QByteArray keys;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            keys += text[i];
            continue;
        }
        const char next = text[++i];
        keys += next == 'r' ? '\r' : next == 'n' ? '\n' : next;
    }
    return keys;
}

bool writeShown(const char* path) {
    QFile file(QString::fromLocal8Bit(path));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(plainText().toUtf8()) >= 0;
}
} // namespace

int main(int argc, char** argv) {
    int split = 2;
    while (split < argc && std::strcmp(argv[split], "--") != 0)
        ++split;
    if (argc < 3 || split + 1 >= argc) {
        std::fputs("usage: pty_keys <shown-file> <step>... -- <command> [<argument>...]\n", stderr);
        return 2;
    }
    winsize size{};
    size.ws_row = 50;
    size.ws_col = 250;
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, &size);
    if (child < 0) {
        std::perror("pty_keys: forkpty");
        return 1;
    }
    if (child == 0) {
        ::execvp(argv[split + 1], argv + split + 1);
        std::perror("pty_keys: exec");
        ::_exit(127);
    }
    QHash<QString, int> waited;
    for (int i = 2; i < split; ++i) {
        const QByteArray step(argv[i]);
        if (step.startsWith("wait:")) {
            const QString text = QString::fromUtf8(step.mid(5));
            const int times = ++waited[text];
            const QDeadlineTimer deadline(20000);
            while (plainText().count(text) < times && !deadline.hasExpired())
                collect(10);
            if (plainText().count(text) < times) {
                std::fprintf(stderr, "pty_keys: the terminal did not show \"%s\"\n",
                             step.mid(5).constData());
                ::kill(child, SIGKILL);
                ::waitpid(child, nullptr, 0);
                writeShown(argv[1]);
                return 124;
            }
        } else if (step.startsWith("sleep:")) {
            collect(step.mid(6).toInt());
        } else if (step.startsWith("type:")) {
            const QByteArray keys = keysOf(step.mid(5));
            if (::write(terminal, keys.constData(), static_cast<size_t>(keys.size())) !=
                keys.size()) {
                std::perror("pty_keys: write");
                return 1;
            }
        } else {
            std::fprintf(stderr, "pty_keys: no such step: %s\n", argv[i]);
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            return 2;
        }
    }
    // The rest of what it shows, until it ends.
    int status = 0;
    const QDeadlineTimer deadline(20000);
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (deadline.hasExpired()) {
            std::fprintf(stderr, "pty_keys: the command did not end\n");
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            writeShown(argv[1]);
            return 124;
        }
        collect(10);
    }
    collect(50);
    if (!writeShown(argv[1]))
        return 1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
