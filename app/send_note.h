// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QTimer>

// A note that stays below a button for a set time, whatever the pointer
// does: a window drawn as a tooltip that takes neither the focus nor the
// activation, and is not a dialog. A key press ends it early, and so does
// the button being pressed again, which may show a new note with its time
// anew. Screen readers are told the text by the window (an Announcement),
// once: the button's description stays as it is, since some readers say a
// focused button's description again whenever it changes.
class SendNote : public QLabel {
    Q_OBJECT
public:
    // The note belongs to the anchor's window and goes with it.
    explicit SendNote(QAbstractButton* anchor);

    void showFor(const QString& text, int milliseconds);
    void end();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QPointer<QAbstractButton> anchor_;
    QTimer timer_;
};
