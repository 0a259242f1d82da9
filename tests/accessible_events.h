// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a screen reader would say of the notifications that appear while it
// lasts: a widget whose accessible role is a notification, shown, is said
// by its name (over AT-SPI its "showing" state is what a screen reader
// acts on). Recorded as each appears, with the name it has then.

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QStringList>
#include <QWidget>

class SaidNotifications : public QObject {
public:
    SaidNotifications() { qApp->installEventFilter(this); }
    ~SaidNotifications() override { qApp->removeEventFilter(this); }

    // The notifications said since the last call, in order.
    QStringList take() { return std::exchange(said_, {}); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType())
            if (QAccessibleInterface* face = QAccessible::queryAccessibleInterface(watched);
                face && face->role() == QAccessible::Notification)
                said_ << face->text(QAccessible::Name);
        return false;
    }

private:
    QStringList said_;
};
