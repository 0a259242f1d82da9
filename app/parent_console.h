// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Veskal.exe is a window program, so Windows gives it no console: started
// from a command prompt, what it prints (--help, --version, --list-ports)
// would go nowhere. This connects standard output and error to the console
// of the program that started it, where they are not already led somewhere
// (a pipe or a file). Returns false when there is nowhere to print: on
// Windows, started from a shortcut or Explorer. Elsewhere the program
// prints where it was started from, and it returns true.
bool useParentConsole();

// For a program that has nowhere to print: shows the text in a box
// captioned "Veskal", with the stop icon for a failure. It needs no
// application object. Only Windows has such programs; elsewhere it does
// nothing.
void showTextBox(const QString& text, bool failure);
