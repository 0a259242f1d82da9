// SPDX-License-Identifier: GPL-3.0-or-later
#include "console_window.h"

#include <QStringDecoder>

#include <algorithm>
#include <io.h>
#include <windows.h>

namespace {
// The stream's own decoder: a character split between two writes is kept
// until its last byte arrives.
QStringDecoder& decoderFor(std::FILE* stream) {
    static QStringDecoder output(QStringDecoder::Utf8);
    static QStringDecoder error(QStringDecoder::Utf8);
    return stream == stderr ? error : output;
}

QString systemReason(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString reason = length > 0 ? QString::fromWCharArray(text, static_cast<int>(length)).trimmed()
                                : QStringLiteral("system error %1").arg(code);
    LocalFree(text);
    return reason;
}

QString writeToConsole(HANDLE console, const QString& text) {
    const auto* characters = reinterpret_cast<const wchar_t*>(text.utf16());
    qsizetype left = text.size();
    while (left > 0) {
        // The console takes a bounded amount at once.
        const DWORD chunk = static_cast<DWORD>(std::min<qsizetype>(left, 8192));
        DWORD written = 0;
        if (!WriteConsoleW(console, characters, chunk, &written, nullptr) || written == 0)
            return systemReason(GetLastError());
        characters += written;
        left -= written;
    }
    return {};
}
} // namespace

std::optional<QString> writeToConsoleWindow(std::FILE* stream, const QByteArray& bytes) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode))
        return std::nullopt;
    // What went through the C library before goes out first.
    std::fflush(stream);
    return writeToConsole(handle, decoderFor(stream).decode(bytes));
}
