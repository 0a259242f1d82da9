// SPDX-License-Identifier: GPL-3.0-or-later
#include "session_end.h"

#include "end_signals.h"
#include "session.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QWidget>

#include <exception>
#include <utility>

SessionEnd::SessionEnd(QWidget& window, const Session& session)
    : SessionEnd(
          window,
          // The port stays as it is: the program goes on.
          [session] { saveSettingsOrCopy(session.source, session.image); },
          // As the window's close, except that a port that fails to close
          // does not keep the edits from being saved: nobody can close again.
          [session] {
              closePortAndSave(session.port, session.source, session.image,
                               PortCloseFailure::IsPassedOver);
          }) {}

SessionEnd::SessionEnd(QWidget& window, Save atCheckpoint, Save atEnd)
    : window_(&window), checkpoint_(std::move(atCheckpoint)), end_(std::move(atEnd)) {
    if (const int fd = catchEndSignals(); fd >= 0) {
        signalNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(signalNotifier_, &QSocketNotifier::activated, this, [this] {
            drainEndSignals();
            end();
        });
    }
#if QT_CONFIG(sessionmanager)
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, &SessionEnd::checkpoint);
#endif
    // The session manager's order to end arrives as the application's quit
    // request, while the window is still open.
    qApp->installEventFilter(this);
}

SessionEnd::~SessionEnd() {
    delete signalNotifier_;
    releaseEndSignals();
}

bool SessionEnd::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Quit || watched != qApp || !window_ || !window_->isVisible())
        return false;
    end();
    return true;
}

// A failure is kept quiet, as at the end: the window's close will meet it
// again and show it.
void SessionEnd::checkpoint() {
    if (ended_ || !window_ || !window_->isVisible())
        return;
    try {
        checkpoint_();
    } catch (const std::exception&) {
    }
}

void SessionEnd::end() {
    if (ended_)
        return;
    ended_ = true;
    int status = 0;
    // A window that is closed already has saved.
    if (window_ && window_->isVisible()) {
        try {
            end_();
        } catch (const std::exception&) {
            status = 1;
        }
    }
    // exit(), not quit(): it also ends the loop of a message box that is
    // open now, and it closes no window, so the window's own close neither
    // saves again nor shows anything.
    QCoreApplication::exit(status);
}
