// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// While one lives, a fatal failure of the toolkit ends the program with
// status 1 and a line of its own after the toolkit's lines, where the
// toolkit would abort with a core dump. It lives around the construction of
// the application object, where such a failure means that no display could
// be opened: there is none, or -platform names one the toolkit lacks.
class DisplayFailureExit {
public:
    DisplayFailureExit();
    ~DisplayFailureExit();
    DisplayFailureExit(const DisplayFailureExit&) = delete;
    DisplayFailureExit& operator=(const DisplayFailureExit&) = delete;
};

// The line that says so, and how to get a display.
extern const char* const NoDisplayLine;
