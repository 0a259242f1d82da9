// SPDX-License-Identifier: GPL-3.0-or-later
#include "process_start.h"

// Windows has neither the C locale's encoding question (Qt speaks UTF-16 to
// the system) nor XDG_RUNTIME_DIR: nothing to set up.
void prepareProcessForQt() {}
