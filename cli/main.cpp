// SPDX-License-Identifier: GPL-3.0-or-later
// veskal-cli: the radio's settings without a window. The commands live in
// their own library; this only hands them the process's arguments and
// streams.

#include "command.h"
#include "console.h"
#include "process_start.h"

#include <QStringList>

#include <cstdio>

int main(int argc, char** argv) {
    prepareProcessForQt();
    const bool outputClosed = cli::platform::prepareProcess();
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    cli::ProcessConsole console;
    console.outputClosed = outputClosed;
    return cli::run(arguments, console);
}
