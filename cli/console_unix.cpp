// SPDX-License-Identifier: GPL-3.0-or-later
#include "console.h"

#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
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

void discardTerminalInput() {
    if (::isatty(0) == 1)
        ::tcflush(0, TCIFLUSH);
}

namespace {
// The terminal's settings before the keys were taken one by one, for the
// signal handlers to put back; keysTaken says whether they are to be.
termios savedSettings{};
termios keySettings{};
volatile std::sig_atomic_t keysTaken = 0;
constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// In a signal's handler: the terminal gets its settings back, and the
// signal its default action, for the handler to raise it again.
void settingsBackAndDefault(int signal) {
    if (keysTaken != 0)
        ::tcsetattr(0, TCSANOW, &savedSettings);
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    ::sigemptyset(&byDefault.sa_mask);
    ::sigaction(signal, &byDefault, nullptr);
}

// A signal that ends the program: the terminal gets its settings back, and
// the signal then does what it would have done.
void endWithSettingsBack(int signal) {
    const int saved = errno;
    settingsBackAndDefault(signal);
    ::raise(signal);
    errno = saved;
}

void stopWithSettingsBack(int);

void handleStop() {
    struct sigaction stop = {};
    stop.sa_handler = stopWithSettingsBack;
    ::sigemptyset(&stop.sa_mask);
    ::sigaction(SIGTSTP, &stop, nullptr);
}

// Ctrl-Z: the shell gets the terminal as it was; when the program goes on,
// it takes the keys one by one again.
void stopWithSettingsBack(int) {
    const int saved = errno;
    settingsBackAndDefault(SIGTSTP);
    sigset_t stop;
    ::sigemptyset(&stop);
    ::sigaddset(&stop, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    ::kill(::getpid(), SIGTSTP);
    // Going on.
    handleStop();
    if (keysTaken != 0)
        ::tcsetattr(0, TCSANOW, &keySettings);
    errno = saved;
}

// The bytes of one key: an escape sequence (an arrow, a function key) or a
// character of several bytes is one key.
qsizetype keyLength(const char* bytes, qsizetype size) {
    const auto at = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    if (at(0) == 0x1b && size > 1 && (bytes[1] == '[' || bytes[1] == 'O')) {
        qsizetype i = 2;
        while (i < size && at(i) >= 0x20 && at(i) < 0x40)
            ++i;
        return i < size ? i + 1 : size;
    }
    qsizetype i = 1;
    if (at(0) >= 0xc0)
        while (i < size && (at(i) & 0xc0) == 0x80)
            ++i;
    return i;
}
} // namespace

KeyInput::KeyInput() {
    if (::isatty(0) != 1 || ::tcgetattr(0, &savedSettings) != 0)
        return;
    keySettings = savedSettings;
    // Each key as it comes, not echoed; Ctrl-C still interrupts, and Enter
    // still comes as a line feed.
    keySettings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    keySettings.c_cc[VMIN] = 1;
    keySettings.c_cc[VTIME] = 0;
    struct sigaction ending = {};
    ending.sa_handler = endWithSettingsBack;
    ::sigemptyset(&ending.sa_mask);
    for (const int signal : EndingSignals)
        ::sigaction(signal, &ending, nullptr);
    handleStop();
    keysTaken = 1;
    if (::tcsetattr(0, TCSANOW, &keySettings) != 0) {
        keysTaken = 0;
        return;
    }
    active_ = true;
}

KeyInput::~KeyInput() {
    if (active_)
        ::tcsetattr(0, TCSANOW, &savedSettings);
    keysTaken = 0;
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    ::sigemptyset(&byDefault.sa_mask);
    for (const int signal : EndingSignals)
        ::sigaction(signal, &byDefault, nullptr);
    ::sigaction(SIGTSTP, &byDefault, nullptr);
}

std::optional<std::vector<Key>> KeyInput::wait(int timeoutMs) {
    pollfd input{0, POLLIN, 0};
    const int ready = ::poll(&input, 1, timeoutMs);
    if (ready < 0)
        return errno == EINTR ? std::optional<std::vector<Key>>(std::vector<Key>()) : std::nullopt;
    if (ready == 0)
        return std::vector<Key>();
    char bytes[256];
    const ssize_t got = ::read(0, bytes, sizeof bytes);
    if (got < 0 && (errno == EINTR || errno == EAGAIN))
        return std::vector<Key>();
    if (got <= 0)
        return std::nullopt;
    std::vector<Key> keys;
    for (qsizetype i = 0; i < got;) {
        const qsizetype length = keyLength(bytes + i, got - i);
        Key key;
        if (length == 1) {
            const char c = bytes[i];
            if (c == '\n' || c == '\r')
                key.character = '\n';
            else if (c >= 'a' && c <= 'z')
                key.character = c;
            else if (c >= 'A' && c <= 'Z')
                key.character = static_cast<char>(c - 'A' + 'a');
            else if (c == EndOfInputKey)
                key.character = EndOfInputKey;
        }
        keys.push_back(key);
        i += length;
    }
    return keys;
}

bool KeyInput::discard() {
    bool some = false;
    for (;;) {
        pollfd input{0, POLLIN, 0};
        if (::poll(&input, 1, 0) <= 0 || (input.revents & POLLIN) == 0)
            return some;
        char bytes[256];
        if (::read(0, bytes, sizeof bytes) <= 0)
            return some;
        some = true;
    }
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
