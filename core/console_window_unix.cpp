// SPDX-License-Identifier: GPL-3.0-or-later
#include "console_window.h"

// A terminal takes the bytes as they are: it reads UTF-8 itself.
std::optional<QString> writeToConsoleWindow(std::FILE*, const QByteArray&) {
    return std::nullopt;
}
