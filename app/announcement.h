// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

// Says a text once to a screen reader, without moving the keyboard focus:
// what a step has just put on the screen (a note, a status, a prompt), in
// the words shown there. It is an empty notification in its window, shown
// anew for each text: screen readers over AT-SPI speak a notification as
// it appears, on every toolkit release. It takes no room, no focus and no
// mouse, and draws nothing.
class Announcement : public QWidget {
    Q_OBJECT
public:
    explicit Announcement(QWidget* window);

    void say(const QString& text);
    // The text said last; empty before the first.
    QString said() const { return accessibleName(); }
};
