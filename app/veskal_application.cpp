// SPDX-License-Identifier: GPL-3.0-or-later
#include "veskal_application.h"

#include "accessible_roles.h"
#include "bundled_fonts.h"
#include "gpu_probe.h"
#include "window_style.h"

#include <QMouseEvent>
#include <QWidget>

// Sets the program's title, fonts and style at start-up, then takes events through notify(), where
// the registered gates may drop a mouse press before Qt delivers it.
VeskalApplication::VeskalApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // Before the first window is made.
    leaveOutGpuProbe();
    ProgramTitle = programTitleFor(applicationFilePath());
    registerBundledFonts();
    useWindowStyle(*this);
    installAccessibleRoles();
}

bool VeskalApplication::notify(QObject* receiver, QEvent* event) {
    if (!passesGates(receiver, event))
        return true;
    return QApplication::notify(receiver, event);
}

void VeskalApplication::addPressGate(QObject* owner, PressGate gate) {
    gates_.emplace_back(owner, std::move(gate));
}

bool VeskalApplication::passesGates(QObject* receiver, QEvent* event) {
    if (gates_.empty() || !receiver->isWidgetType())
        return true;
    // The second press of a double click arrives as its own event type, and would otherwise slip
    // past the gates.
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
        return true;
    std::erase_if(gates_, [](const auto& gate) { return gate.first.isNull(); });
    // A copy: a gate may run a message box, during which gates come and go.
    const auto gates = gates_;
    // The owner is tested again here, as an earlier gate may have destroyed it. The first refusal
    // ends the walk.
    for (const auto& [owner, gate] : gates)
        if (owner && !gate(static_cast<QWidget*>(receiver), static_cast<QMouseEvent*>(event)))
            return false;
    return true;
}
