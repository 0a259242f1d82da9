// SPDX-License-Identifier: GPL-3.0-or-later
#include "console.h"

#include <QRegularExpression>

#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <windows.h>

namespace cli::platform {

bool prepareProcess() {
    // Bytes as they are: a profile's line ends and an image's bytes are
    // not to be translated on their way through standard input and output.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    return false;
}

bool standardInputIsTerminal() {
    return _isatty(_fileno(stdin)) != 0;
}

void discardTerminalInput() {
    if (_isatty(_fileno(stdin)) != 0)
        FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE));
}

QString shellWord(const QString& word) {
    static const QRegularExpression plain(QStringLiteral("^[^\\s\"&|<>^%!()]+$"));
    if (plain.match(word).hasMatch())
        return word;
    return QLatin1Char('"') + word + QLatin1Char('"');
}

} // namespace cli::platform
