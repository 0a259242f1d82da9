#pragma once

// Veskal.exe is a window program, so Windows gives it no console: started
// from a command prompt, what it prints (--help, --version, --list-ports)
// would go nowhere. This connects standard output and error to the console
// of the program that started it, where they are not already led somewhere
// (a pipe or a file). Elsewhere, and without such a console, it does nothing.
void useParentConsole();
