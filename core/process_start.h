// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What both programs set up first, before Qt starts: one source file per
// system, chosen in CMake.
//
// The C or POSIX locale (no LANG at all, as on a bare system) is taken as
// UTF-8, as Qt advises: only the characters' encoding (LC_CTYPE) becomes
// C.UTF-8; messages, sorting, numbers and dates stay those of C. Qt, which
// needs UTF-8, otherwise switches it itself and says so on every start.
//
// Without XDG_RUNTIME_DIR, Qt's note that it is not set is left out: the
// settings lock has its own folder for that case, and nothing else of these
// programs uses the runtime folder. Qt's other messages pass as before.
void prepareProcessForQt();
