// SPDX-License-Identifier: GPL-3.0-or-later
#include "end_signals.h"

// Windows ends a session through the session manager's request alone, which
// the toolkit delivers as an event; there is no signal to watch.
int catchEndSignals() {
    return -1;
}

void drainEndSignals() {}

void releaseEndSignals() {}
