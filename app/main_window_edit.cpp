// SPDX-License-Identifier: GPL-3.0-or-later
// Leaving the entry fields: the checks on what was typed, and the ways the
// keyboard focus can leave a field (Tab, a mouse press on another control)
// or the window can close without leaving it.

#include "main_window.h"

#include "dialogs.h"
#include "field_rules.h"
#include "veskal_application.h"

#include <QAbstractButton>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>

namespace {
// The widget that a mouse press on target gives the keyboard focus to, found
// the way Qt finds it; null when the press moves no focus.
QWidget* focusTakerFor(QWidget* target) {
    for (QWidget* w = target; w; w = w->parentWidget()) {
        if (w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus)
            return w;
        if (w->isWindow())
            return nullptr;
        const QWidget* f = w->focusProxy() ? w->focusProxy() : w;
        if (f->hasFocus())
            return nullptr;
    }
    return nullptr;
}

// Presses a button on its shortcut without moving the focus to it first.
class ShortcutWithoutFocus : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Shortcut)
            return false;
        static_cast<QAbstractButton*>(watched)->click();
        return true;
    }
};
} // namespace

void TForm1::connectEditing() {
    // A failing writer (a damaged identity that is no number) keeps the
    // focus in its field, as a refused text does.
    const auto leaveCheck = [](auto exit) {
        return [exit] {
            bool left = false;
            runHandler([&] { left = exit(); });
            return left;
        };
    };
    MMSI->setLeaveCheck(leaveCheck([this] { return MMSIExit(); }));
    ATIS_MMSI->setLeaveCheck(leaveCheck([this] { return ATIS_MMSIExit(); }));
    for (DigitField* field : Freq)
        field->setLeaveCheck(leaveCheck([this, field] { return Freq0Exit(field); }));

    // A mouse press moves the focus before the control pressed acts; the
    // field being left is checked before either happens.
    if (auto* app = dynamic_cast<VeskalApplication*>(QCoreApplication::instance()))
        app->addPressGate(this, [this](QWidget* target, QMouseEvent* press) {
            return allowPress(target, press);
        });

    // Alt+C closes the window the way the title-bar button does.
    BitBtn3->installEventFilter(new ShortcutWithoutFocus(BitBtn3));
}

bool TForm1::allowPress(QWidget* target, QMouseEvent* press) {
    if (target->window() != this)
        return true;
    // The second press of a double click follows a dropped first one.
    if (press->type() == QEvent::MouseButtonDblClick && target == droppedPressTarget_)
        return false;
    droppedPressTarget_ = nullptr;
    auto* field = qobject_cast<DigitField*>(focusWidget());
    if (!field || !field->hasLeaveCheck())
        return true;
    QWidget* taker = focusTakerFor(target);
    if (!taker || taker == field || field->leave())
        return true;

    if (target == PrivateFreq->verticalScrollBar()) {
        // The scroll bar scrolls anyway; the refill then replaces the
        // rejected text. Delivered as the program's own press, so that Qt
        // moves no focus for it, and released at once, as the button was
        // released while the message was up.
        QMouseEvent down(QEvent::MouseButtonPress, press->position(), press->scenePosition(),
                         press->globalPosition(), press->button(), press->button(),
                         press->modifiers(), press->pointingDevice());
        QMouseEvent up(QEvent::MouseButtonRelease, press->position(), press->scenePosition(),
                       press->globalPosition(), press->button(), Qt::NoButton, press->modifiers(),
                       press->pointingDevice());
        qApp->QApplication::notify(target, &down);
        qApp->QApplication::notify(target, &up);
    }
    droppedPressTarget_ = target;
    return false;
}

void TForm1::refocus(DigitField* field) {
    // The message box took the activation; the field gets the keys back.
    activateWindow();
    field->setFocus(Qt::OtherFocusReason);
}

bool TForm1::Check_MMSI_Validate(const QString& text) {
    if (const std::optional<QString> problem = identityProblem(text)) {
        showMessage(*problem);
        return false;
    }
    return true;
}

bool TForm1::identityExit(DigitField* field, void (TForm1::*save)()) {
    if (!Check_MMSI_Validate(field->fieldText())) {
        refocus(field);
        return false;
    }
    (this->*save)();
    return true;
}

bool TForm1::MMSIExit() {
    return identityExit(MMSI, &TForm1::Save_MMSI);
}

bool TForm1::ATIS_MMSIExit() {
    return identityExit(ATIS_MMSI, &TForm1::Save_ATIS_MMSI);
}

bool TForm1::Freq0Exit(QObject* Sender) {
    auto* field = static_cast<DigitField*>(Sender);
    const QString text = field->fieldText();
    const int entry = PrivateFreq->TopRow() - 1 + Sender->property("tag").toInt();
    if (const std::optional<QString> problem = frequencyProblem(text)) {
        showMessage(*problem);
        refocus(field);
        return false;
    }
    SavePrivateFreq(entry, text);
    return true;
}
