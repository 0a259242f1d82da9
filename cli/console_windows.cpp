// SPDX-License-Identifier: GPL-3.0-or-later
#include "console.h"

#include <QRegularExpression>

#include <algorithm>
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

// The console's key events, read as they come: the console's own line
// editing never sees them, so there are no settings to change or put back.
KeyInput::KeyInput() {
    DWORD mode = 0;
    active_ = _isatty(_fileno(stdin)) != 0 && GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode);
}

KeyInput::~KeyInput() = default;

std::optional<std::vector<Key>> KeyInput::wait(int timeoutMs) {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    const DWORD woken = WaitForSingleObject(input, static_cast<DWORD>(timeoutMs));
    if (woken == WAIT_TIMEOUT)
        return std::vector<Key>();
    if (woken != WAIT_OBJECT_0)
        return std::nullopt;
    INPUT_RECORD records[128];
    DWORD count = 0;
    if (!ReadConsoleInputW(input, records, 128, &count))
        return std::nullopt;
    std::vector<Key> keys;
    for (DWORD i = 0; i < count; ++i) {
        if (records[i].EventType != KEY_EVENT)
            continue;
        const KEY_EVENT_RECORD& event = records[i].Event.KeyEvent;
        const unsigned code = event.wVirtualKeyCode;
        const auto held = std::find(down_.begin(), down_.end(), code);
        if (!event.bKeyDown) {
            if (held != down_.end())
                down_.erase(held);
            continue;
        }
        const wchar_t c = event.uChar.UnicodeChar;
        // Shift, Ctrl, Alt and the like type nothing of their own.
        if (c == 0 && (code == VK_SHIFT || code == VK_CONTROL || code == VK_MENU ||
                       code == VK_CAPITAL || code == VK_LWIN || code == VK_RWIN))
            continue;
        Key key;
        // A key held down comes again and again without coming up.
        key.repeat = held != down_.end() || event.wRepeatCount > 1;
        if (held == down_.end())
            down_.push_back(code);
        if (c == L'\r' || c == L'\n')
            key.character = '\n';
        else if (c >= L'a' && c <= L'z')
            key.character = static_cast<char>(c);
        else if (c >= L'A' && c <= L'Z')
            key.character = static_cast<char>(c - L'A' + L'a');
        else if (c == 26 || c == EndOfInputKey)
            key.character = EndOfInputKey;
        keys.push_back(key);
    }
    return keys;
}

bool KeyInput::discard() {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD count = 0;
    if (!GetNumberOfConsoleInputEvents(input, &count) || count == 0)
        return false;
    // Only key presses count as keys typed ahead; the ups of keys pressed
    // before are kept track of, so that their next press is no repeat.
    bool some = false;
    for (int reads = 0; count > 0 && reads < 64; ++reads) {
        const std::optional<std::vector<Key>> keys = wait(0);
        if (!keys)
            break;
        some = some || !keys->empty();
        if (!GetNumberOfConsoleInputEvents(input, &count))
            break;
    }
    return some;
}

QString shellWord(const QString& word) {
    static const QRegularExpression plain(QStringLiteral("^[^\\s\"&|<>^%!()]+$"));
    if (plain.match(word).hasMatch())
        return word;
    return QLatin1Char('"') + word + QLatin1Char('"');
}

} // namespace cli::platform
