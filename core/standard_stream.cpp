// SPDX-License-Identifier: GPL-3.0-or-later
#include "standard_stream.h"

#include "console_window.h"

#include <cerrno>
#include <cstring>

QString writeStandardStream(std::FILE* stream, const QByteArray& bytes) {
    if (const std::optional<QString> shown = writeToConsoleWindow(stream, bytes))
        return *shown;
    errno = 0;
    const std::size_t size = static_cast<std::size_t>(bytes.size());
    if (std::fwrite(bytes.constData(), 1, size, stream) == size && std::fflush(stream) == 0)
        return {};
    const int reason = errno;
    std::clearerr(stream);
    return QString::fromLocal8Bit(std::strerror(reason));
}
