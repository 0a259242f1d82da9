#pragma once

#include <QApplication>

// The application object. It is the one place where a failure thrown by a
// handler (a file or port operation) is caught: the handler stops at the
// failing step, the error box shows the failure, and the event loop goes on.
class VeskalApplication : public QApplication {
public:
    VeskalApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
