#include "parent_console.h"

// A program started from a terminal writes into it already.
void useParentConsole() {}
