// SPDX-License-Identifier: GPL-3.0-or-later
#include "display_failure.h"

#include "command_line.h"

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

// Replaces the toolkit's message handler while a DisplayFailureExit lives. endOnFatal passes every
// message on to the earlier handler and, after a fatal one, shows NoDisplayLine and ends the
// process. previousHandler is shared, so only one such object may live at a time: a second would
// make endOnFatal call itself.
const char* const NoDisplayLine =
    "Veskal: No display could be opened. Veskal needs a desktop session: start it from one, or "
    "set DISPLAY to a running X server (Xvfb makes a virtual one).\n";

namespace {
QtMessageHandler previousHandler = nullptr;

void endOnFatal(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    previousHandler(type, context, message);
    if (type != QtFatalMsg)
        return;
    std::fflush(stderr);
    showEndingText({}, QString::fromLatin1(NoDisplayLine));
    // The application object is half made: no destructor may run now.
    std::_Exit(1);
}
} // namespace

DisplayFailureExit::DisplayFailureExit() {
    previousHandler = qInstallMessageHandler(endOnFatal);
}

DisplayFailureExit::~DisplayFailureExit() {
    qInstallMessageHandler(previousHandler);
}
