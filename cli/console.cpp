// SPDX-License-Identifier: GPL-3.0-or-later
#include "console.h"

#include "settings_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace cli {

void Console::error(const QString& message) {
    err((QStringLiteral("veskal-cli: ") + message + QLatin1Char('\n')).toUtf8());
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
    errno = 0;
    const std::size_t size = static_cast<std::size_t>(bytes.size());
    if (std::fwrite(bytes.constData(), 1, size, stdout) != size || std::fflush(stdout) != 0) {
        const int reason = errno;
        std::clearerr(stdout);
        throw OutputError(QStringLiteral("Cannot write to standard output: %1")
                              .arg(QString::fromLocal8Bit(std::strerror(reason)))
                              .toStdString());
    }
}

void ProcessConsole::err(const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    std::fflush(stderr);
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
    inputRead = end + 1;
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

} // namespace cli
