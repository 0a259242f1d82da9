// SPDX-License-Identifier: GPL-3.0-or-later
#include "process_arguments.h"

// Decodes argv in order into Qt strings; argc 0 gives an empty list.
QStringList processArguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}
