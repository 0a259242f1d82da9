// SPDX-License-Identifier: GPL-3.0-or-later
#include "parent_console.h"

// A program started from a terminal writes into it already, and one
// started from a desktop entry writes into the session's log.
bool useParentConsole() {
    return true;
}

void showTextBox(const QString&, bool) {}
