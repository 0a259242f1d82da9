// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>

#include "session.h"

#include <functional>

class QSocketNotifier;
class QWidget;

// Ends the program when the desktop session or the system ends, the way a
// title-bar close would, with no question asked. In the settings window the
// port is closed and the image saved, so the edits made since start-up are
// kept; a value typed but not yet accepted is not. In the fleet window the
// sheet's edits are saved (FleetWindow::endSession). It answers SIGTERM,
// SIGHUP and SIGINT (Unix: the session's end, a closed terminal, Ctrl+C)
// and the session manager's order to end (X11's "die", Windows' end of
// session). Nothing is shown: there is nobody left to answer a box, and a
// save that fails still keeps the old file whole. The program then ends,
// with status 1 if the save failed.
//
// The session manager's "save yourself" alone is a checkpoint, not an end:
// it saves the image (or, failing that, the fallback copy, as the close
// does), or the fleet's sheet, and the program goes on. A logout sends it
// too, and then the order to end.
// One at a time: it takes the signals over while it lives.
class SessionEnd : public QObject {
    Q_OBJECT
public:
    // A step that saves; it throws when the save failed.
    using Save = std::function<void()>;

    // window is the one whose close saves the session too: once it is
    // closed, the session has been saved and is no longer saved here.
    SessionEnd(QWidget& window, const Session& session);
    // The same for another window: atCheckpoint saves at the session
    // manager's checkpoint (a failure kept quiet), atEnd at the end (a
    // failure ends the program with status 1).
    SessionEnd(QWidget& window, Save atCheckpoint, Save atEnd);
    ~SessionEnd() override;
    SessionEnd(const SessionEnd&) = delete;
    SessionEnd& operator=(const SessionEnd&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void checkpoint();
    void end();

    QPointer<QWidget> window_;
    Save checkpoint_;
    Save end_;
    bool ended_ = false;
    QSocketNotifier* signalNotifier_ = nullptr;
};
