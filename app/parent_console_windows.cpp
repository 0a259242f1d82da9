// SPDX-License-Identifier: GPL-3.0-or-later
#include "parent_console.h"

#include <cstdio>
#include <windows.h>

namespace {
// Checks for usable standard handles first, then attaches to the parent's console and reopens only
// the C streams that lacked one, so output led to a pipe or file stays there.
bool streamIsOpen(DWORD stream) {
    const HANDLE handle = GetStdHandle(stream);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}
} // namespace

bool useParentConsole() {
    const bool output = streamIsOpen(STD_OUTPUT_HANDLE);
    const bool error = streamIsOpen(STD_ERROR_HANDLE);
    if (output && error)
        return true;
    // With no console to attach to, one stream already led elsewhere still counts as a place to
    // print.
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return output || error;
    if (!output)
        std::freopen("CONOUT$", "w", stdout);
    if (!error)
        std::freopen("CONOUT$", "w", stderr);
    return true;
}

void showTextBox(const QString& text, bool failure) {
    MessageBoxW(nullptr, reinterpret_cast<const wchar_t*>(text.utf16()), L"Veskal",
                MB_OK | MB_SETFOREGROUND | (failure ? MB_ICONERROR : MB_ICONINFORMATION));
}
