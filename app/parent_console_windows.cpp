#include "parent_console.h"

#include <cstdio>
#include <windows.h>

namespace {
bool streamIsOpen(DWORD stream) {
    const HANDLE handle = GetStdHandle(stream);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}
} // namespace

void useParentConsole() {
    const bool output = streamIsOpen(STD_OUTPUT_HANDLE);
    const bool error = streamIsOpen(STD_ERROR_HANDLE);
    if ((output && error) || !AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    if (!output)
        std::freopen("CONOUT$", "w", stdout);
    if (!error)
        std::freopen("CONOUT$", "w", stderr);
}
