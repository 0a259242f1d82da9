// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The system's way of telling a running program that the session or the
// system ends, as something the event loop can watch. One file per system
// implements it (end_signals_unix.cpp, end_signals_windows.cpp); the build
// picks it.

// Takes over the end signals (SIGTERM, SIGHUP and SIGINT on Unix) and returns a
// file descriptor that becomes readable when one arrives, or -1 when the
// system has none to watch. One taker at a time.
int catchEndSignals();

// Empties the descriptor once its arrival was seen.
void drainEndSignals();

// Gives the signals back as they were before catchEndSignals.
void releaseEndSignals();
