#pragma once

#include <QApplication>
#include <QPointer>

#include <functional>
#include <utility>
#include <vector>

class QMouseEvent;

// The application object. It is the one place where a failure thrown by a
// handler (a file or port operation) is caught: the handler stops at the
// failing step, the error box shows the failure, and the event loop goes on.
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
