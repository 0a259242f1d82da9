#pragma once

#include "dialogs.h"

#include <QApplication>

#include <exception>
#include <utility>

// The application object: sets the program title from the executable's name.
class VeskalApplication : public QApplication {
public:
    VeskalApplication(int& argc, char** argv);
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
