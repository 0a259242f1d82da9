// SPDX-License-Identifier: GPL-3.0-or-later
// veskal-cli: the radio's settings without a window. The commands live in
// their own library; this only hands them the process's arguments and
// streams.

#include "command.h"
#include "console.h"
#include "process_arguments.h"
#include "process_start.h"

#include <QStringList>

#include <cstdio>

int main(int argc, char** argv) {
    prepareProcessForQt();
    const bool outputClosed = cli::platform::prepareProcess();
    // Without the program's own path.
    const QStringList arguments = processArguments(argc, argv).mid(1);
    cli::ProcessConsole console;
    console.outputClosed = outputClosed;
    return cli::run(arguments, console);
}
