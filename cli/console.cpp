// SPDX-License-Identifier: GPL-3.0-or-later
#include "console.h"

#include "send_round.h"
#include "settings_file.h"
#include "standard_stream.h"

#include <QElapsedTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace cli {

// Carries the commands' input and output, either through the C streams of the process or through
// byte arrays in memory. A failed write to standard output throws OutputError, while standard
// error's failures are dropped. Both readLine() versions strip "\n" or "\r\n" and return nothing
// only at the end of input, so an empty line stays distinct from the end.
void Console::error(const QString& message) {
    err((QStringLiteral("veskal-cli: ") + message + QLatin1Char('\n')).toUtf8());
}

QByteArray Console::answer(const QString& question, const QByteArray&) {
    discardTypedAhead();
    err((question + QLatin1Char(' ')).toUtf8());
    const std::optional<QByteArray> line = readLine();
    return line ? line->trimmed().toLower() : QByteArray("q");
}

namespace {
// A key held down repeats, every 30 to 100 ms; a key that follows other
// input sooner than this is taken for part of it, never for a press of its
// own.
constexpr int HeldKeyGapMs = 150;
// Keys that come within this of each other came together: a paste.
constexpr int TogetherMs = 15;
} // namespace

ProcessConsole::~ProcessConsole() = default;

QByteArray ProcessConsole::answer(const QString& question, const QByteArray& letters) {
    if (!isTerminal())
        return Console::answer(question, letters);
    if (!keys_)
        keys_ = std::make_unique<platform::KeyInput>();
    if (!keys_->active())
        return Console::answer(question, letters);
    // Keys that came before the question, and those of its first
    // AnswerDelayMs, are thrown away, and the question says so once.
    QElapsedTimer sinceInput;
    bool noted = false;
    const bool typedAhead = keys_->discard();
    if (typedAhead)
        sinceInput.start();
    err((question + QLatin1Char(' ')).toUtf8());
    PromptClock prompt;
    prompt.shown();
    const auto note = [&] {
        if (!std::exchange(noted, true))
            err(QStringLiteral("(%1) ").arg(tooEarlyNote()).toUtf8());
    };
    if (typedAhead)
        note();
    for (;;) {
        std::optional<std::vector<platform::Key>> keys = keys_->wait(100);
        // The keys of a paste come together: whatever follows at once is
        // part of what came.
        while (keys && !keys->empty()) {
            const std::optional<std::vector<platform::Key>> more = keys_->wait(TogetherMs);
            if (!more || more->empty())
                break;
            keys->insert(keys->end(), more->begin(), more->end());
        }
        if (!keys) {
            err("\n");
            return "q";
        }
        if (keys->empty())
            continue;
        const bool afterQuiet = !sinceInput.isValid() || sinceInput.elapsed() >= HeldKeyGapMs;
        sinceInput.start();
        const platform::Key key = keys->front();
        if (!prompt.answerable() || !afterQuiet || keys->size() > 1 || key.repeat) {
            note();
            continue;
        }
        if (key.character == '\n') {
            err("\n");
            return "";
        }
        if (key.character == platform::EndOfInputKey) {
            err("\n");
            return "q";
        }
        if (key.character != 0 && letters.contains(key.character)) {
            err(QByteArray(1, key.character) + '\n');
            return QByteArray(1, key.character);
        }
        // Any other key answers nothing.
    }
}

ProcessConsole::ProcessConsole() : outputClosed(false) {
    // A terminal's lines are read a byte at a time, so that no line typed
    // ahead waits in this program's buffer where discardTypedAhead cannot
    // reach it.
    if (platform::standardInputIsTerminal())
        std::setvbuf(stdin, nullptr, _IONBF, 0);
}

void ProcessConsole::out(const QByteArray& bytes) {
    if (outputClosed)
        throw OutputError("Cannot write to standard output: it is closed");
    const QString failure = writeStandardStream(stdout, bytes);
    if (!failure.isEmpty())
        throw OutputError(
            QStringLiteral("Cannot write to standard output: %1").arg(failure).toStdString());
}

void ProcessConsole::err(const QByteArray& bytes) {
    writeStandardStream(stderr, bytes);
}

QByteArray ProcessConsole::readAll() {
    QByteArray bytes;
    char buffer[65536];
    std::size_t got = 0;
    while (bytes.size() <= NamedFileSizeLimit &&
           (got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0)
        bytes.append(buffer, static_cast<qsizetype>(got));
    if (std::ferror(stdin))
        throw std::runtime_error(QStringLiteral("Cannot read standard input: %1")
                                     .arg(QString::fromLocal8Bit(std::strerror(errno)))
                                     .toStdString());
    return bytes;
}

std::optional<QByteArray> ProcessConsole::readLine() {
    QByteArray line;
    int c = 0;
    while ((c = std::fgetc(stdin)) != EOF && c != '\n')
        line.append(static_cast<char>(c));
    // A last line without a line end is still returned.
    if (c == EOF && line.isEmpty())
        return std::nullopt;
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

bool ProcessConsole::isTerminal() const {
    return platform::standardInputIsTerminal();
}

void ProcessConsole::discardTypedAhead() {
    platform::discardTerminalInput();
}

void MemoryConsole::out(const QByteArray& bytes) {
    if (!outputFailure.isEmpty())
        throw OutputError(
            QStringLiteral("Cannot write to standard output: %1").arg(outputFailure).toStdString());
    output += bytes;
}

QByteArray MemoryConsole::readAll() {
    const QByteArray rest = input.mid(inputRead);
    inputRead = input.size();
    return rest;
}

std::optional<QByteArray> MemoryConsole::readLine() {
    if (inputRead >= input.size())
        return std::nullopt;
    qsizetype end = input.indexOf('\n', inputRead);
    if (end < 0)
        end = input.size();
    QByteArray line = input.mid(inputRead, end - inputRead);
    // Steps over the line end. After a last line without one this is size() + 1, which the test
    // above and mid() in readAll() both treat as the end.
    inputRead = end + 1;
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

} // namespace cli
