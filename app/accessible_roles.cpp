// SPDX-License-Identifier: GPL-3.0-or-later
#include "accessible_roles.h"

#include "announcement.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace {
// Asked for each class of an object in turn, the most derived first: a
// frame class with an interface of its own (a label, a table, a text
// field) has had it by the time "QFrame" is asked for.
QAccessibleInterface* frameAsGroup(const QString& className, QObject* object) {
    if (object == nullptr || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String("Announcement"))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
    if (className != QLatin1String("QFrame"))
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (widget->isWindow())
        return nullptr; // a window keeps the toolkit's own interface
    return new QAccessibleWidget(widget, QAccessible::Grouping);
}
} // namespace

void installAccessibleRoles() {
    QAccessible::installFactory(frameAsGroup);
}
