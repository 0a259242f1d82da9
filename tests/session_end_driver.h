// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How the session-end tests end the desktop session as the system does: a
// real signal to this process, or the session manager's order to end, while
// the program's own event loop runs.

#include "test_support.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <csignal>
#include <functional>
#include <unistd.h>

// Runs the program's event loop, as main does, starting with action; returns
// the loop's exit status, or -1 when nothing ended it within ten seconds.
inline int runUntilEnd(const std::function<void()>& action) {
    QTimer::singleShot(0, action);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    guard.start(10000);
    return QCoreApplication::exec();
}

// Ends the session with signal, or with 0 by the session manager's order to
// end, which comes to the application as a request to quit.
inline void endTheSession(int signal) {
    if (signal == 0) {
        QEvent quit(QEvent::Quit);
        QCoreApplication::sendEvent(qApp, &quit);
    } else {
        kill(getpid(), signal);
    }
}

// Ends the session with SIGTERM as soon as a message box is up, while it
// waits for an answer; shown is that box's text.
class EndAtTheFirstBox {
public:
    EndAtTheFirstBox() {
        QObject::connect(&watch_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box && box->isVisible() && shown.isEmpty()) {
                shown = box->text();
                kill(getpid(), SIGTERM);
            }
        });
        watch_.start(5);
    }
    void stop() { watch_.stop(); }

    QString shown;

private:
    QTimer watch_;
};
