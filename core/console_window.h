// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <optional>

// Where the stream is a console window (only Windows has them), shows the
// bytes there as UTF-8 text, character by character as the console takes
// them, and returns why that failed, empty when it did not. Returns nothing
// for any other stream: a file, a pipe, a terminal.
std::optional<QString> writeToConsoleWindow(std::FILE* stream, const QByteArray& bytes);
