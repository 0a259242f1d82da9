// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// For the tests of POSIX systems only: a file-size limit that makes writes
// fail as on a full disk.

#include <sys/resource.h>

#include <utility>

// Runs action with the process's file-size limit lowered to limitBytes, so
// that a write beyond it fails as it would on a full disk; the limit is put
// back before its result is returned. SIGXFSZ keeps the handling the program
// gives it: a save that let it through would end the test.
template <typename Action> auto withFileSizeLimit(rlim_t limitBytes, Action&& action) {
    struct Restore {
        rlimit saved{};
        ~Restore() { setrlimit(RLIMIT_FSIZE, &saved); }
    } restore;
    getrlimit(RLIMIT_FSIZE, &restore.saved);
    rlimit lowered = restore.saved;
    lowered.rlim_cur = limitBytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
    return std::forward<Action>(action)();
}
