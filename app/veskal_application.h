// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dialogs.h"

#include <QApplication>
#include <QPointer>

#include <exception>
#include <functional>
#include <utility>
#include <vector>

class QMouseEvent;

// The application object: sets the program title from the executable's name
// and registers the faces the window is drawn with and its style.
class VeskalApplication : public QApplication {
public:
    VeskalApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // A gate sees every mouse press on a widget before Qt acts on it, in
    // particular before Qt moves the keyboard focus to the widget clicked;
    // a press for which it returns false is dropped. The gate goes away
    // with its owner.
    using PressGate = std::function<bool(QWidget* target, QMouseEvent* press)>;
    void addPressGate(QObject* owner, PressGate gate);

private:
    bool passesGates(QObject* receiver, QEvent* event);

    std::vector<std::pair<QPointer<QObject>, PressGate>> gates_;
};

// The one place where a failure of a file or port operation is caught: every
// event handler of the window runs through it. The handler stops at the
// failing step, the error box shows the failure, and the event loop goes on;
// no exception ever crosses the toolkit's frames. Returns whether the
// handler ran to its end.
template <typename Handler> bool runHandler(Handler&& handler) {
    try {
        std::forward<Handler>(handler)();
        return true;
    } catch (const std::exception& failure) {
        showErrorBox(QString::fromStdString(failure.what()));
    }
    return false;
}
