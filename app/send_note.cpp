// SPDX-License-Identifier: GPL-3.0-or-later
#include "send_note.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QStyleOptionFrame>
#include <QStylePainter>
#include <QToolTip>

#include <algorithm>

SendNote::SendNote(QAbstractButton* anchor)
    : QLabel(anchor->window(), Qt::ToolTip | Qt::BypassGraphicsProxyWidget), anchor_(anchor) {
    setObjectName(QStringLiteral("SendNote"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    // The look of the toolkit's own tooltips.
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setPalette(QToolTip::palette());
    setFont(QToolTip::font());
    ensurePolished();
    setMargin(1 + style()->pixelMetric(QStyle::PM_ToolTipLabelFrameWidth, nullptr, this));
    setFrameStyle(QFrame::NoFrame);
    setAlignment(Qt::AlignLeft);
    setIndent(1);
    setWindowOpacity(style()->styleHint(QStyle::SH_ToolTipLabel_Opacity, nullptr, this) / 255.0);
    // A device name is shown as it is, never read as markup.
    setTextFormat(Qt::PlainText);

    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer); // a coarse one may end it early
    connect(&timer_, &QTimer::timeout, this, &SendNote::end);
    // Pressed by any means, the mouse, a key or a screen reader.
    connect(anchor, &QAbstractButton::pressed, this, &SendNote::end);
    // Its window being hidden or giving up the activation (an error box, another
    // program) takes the note with it.
    anchor->window()->installEventFilter(this);
}

void SendNote::showFor(const QString& text, int milliseconds) {
    setText(text);
    setAccessibleName(text);
    adjustSize();
    place();
    if (!isVisible()) {
        qApp->installEventFilter(this); // for the key that ends it
        show();
    }
    timer_.start(milliseconds);
}

void SendNote::end() {
    timer_.stop();
    if (!isVisible())
        return;
    qApp->removeEventFilter(this);
    hide();
}

bool SendNote::eventFilter(QObject* watched, QEvent* event) {
    if (!isVisible())
        return false;
    switch (event->type()) {
    case QEvent::KeyPress: {
        // A modifier alone, as for the toolkit's tooltips, leaves it up.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key < Qt::Key_Shift || key > Qt::Key_ScrollLock)
            end();
        break;
    }
    case QEvent::WindowDeactivate:
    case QEvent::Hide:
    case QEvent::Close:
        if (anchor_ && watched == anchor_->window())
            end();
        break;
    default:
        break;
    }
    return false;
}

// Below the anchor's lower left corner, where the toolkit puts a tooltip
// asked for there, and kept on the screen.
void SendNote::place() {
    if (!anchor_)
        return;
    const QPoint at = anchor_->mapToGlobal(QPoint(0, anchor_->height()));
    QPoint p = at + QPoint(2, 16);
    const QScreen* screen = anchor_->screen();
    if (screen != nullptr) {
        const QRect room = screen->geometry();
        if (p.x() + width() > room.right() + 1)
            p.setX(room.right() + 1 - width());
        if (p.y() + height() > room.bottom() + 1)
            p.setY(at.y() - anchor_->height() - 8 - height()); // above the anchor instead
        p.setX(std::max(p.x(), room.left()));
        p.setY(std::max(p.y(), room.top()));
    }
    move(p);
}

void SendNote::paintEvent(QPaintEvent* event) {
    QStylePainter painter(this);
    QStyleOptionFrame option;
    option.initFrom(this);
    painter.drawPrimitive(QStyle::PE_PanelTipLabel, option);
    painter.end();
    QLabel::paintEvent(event);
}

void SendNote::resizeEvent(QResizeEvent* event) {
    QStyleHintReturnMask mask;
    QStyleOption option;
    option.initFrom(this);
    if (style()->styleHint(QStyle::SH_ToolTip_Mask, &option, this, &mask))
        setMask(mask.region);
    QLabel::resizeEvent(event);
}
