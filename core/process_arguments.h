// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

// The program's command line as text, its path first, from what main() was
// given. On Unix that is argv in the locale's encoding. On Windows argv went
// through the ANSI code page, which turns a name such as "Ωmega.json" into
// another file's ("Omega.json"); the command line is read again there from
// the system's wide copy, every character as it was typed.
QStringList processArguments(int argc, char** argv);
