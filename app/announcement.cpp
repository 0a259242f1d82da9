// SPDX-License-Identifier: GPL-3.0-or-later
#include "announcement.h"

Announcement::Announcement(QWidget* window) : QWidget(window) {
    setObjectName(QStringLiteral("Announcement"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, 0, 0);
    hide();
}

void Announcement::say(const QString& text) {
    if (text.isEmpty())
        return;
    setAccessibleName(text);
    // Each text appears anew, so that the same text twice is said twice.
    hide();
    show();
}
