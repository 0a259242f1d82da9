// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>

// Writes bytes to standard output or error (stream is stdout or stderr) and
// flushes it. Returns why they could not be written, empty when they were.
//
// Both programs write UTF-8. Where the stream is a console window (Windows),
// the bytes are taken as UTF-8 text and handed to the console as characters,
// so that "Bølgen" shows as such whatever the console's code page; a file or
// a pipe gets the UTF-8 bytes as they are, and so does every stream on Unix.
QString writeStandardStream(std::FILE* stream, const QByteArray& bytes);
