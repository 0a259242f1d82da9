// SPDX-License-Identifier: GPL-3.0-or-later
#include "channel_grid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

// Shows the channels as a table five rows high and keeps the scroll position and the current row
// in step. The vertical scroll bar holds the position, counted in rows from 0; TopRow and
// cellClientRect read it, and topRowChanged passes on each change so that whatever lies over the
// cells can follow. Keys that scroll go through scrollRows, plain arrows through moveCursor, and
// the wheel through wheelEvent, whether it turns over the cells or over the scroll bar.
ChannelGrid::ChannelGrid(QWidget* parent) : QTableWidget(Channels, 3, parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(LineHeight);
    verticalHeader()->setMinimumSectionSize(LineHeight);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setFixedHeight(LineHeight);
    horizontalHeader()->setHighlightSections(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setCornerButtonEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The data cells lie under the editor rows; a highlighted cell would only
    // show as a stray line along an editor's edge.
    QPalette cells = palette();
    cells.setColor(QPalette::Highlight, cells.color(QPalette::Base));
    cells.setColor(QPalette::HighlightedText, cells.color(QPalette::Text));
    setPalette(cells);
    // Tab leaves the grid instead of walking its cells.
    setTabKeyNavigation(false);
    setCurrentCell(0, 1);
    verticalScrollBar()->installEventFilter(this);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &ChannelGrid::topRowChanged);
}

// Scrolling per item makes the bar's value a row index: 0 gives channel 1, and 15, the last value
// with five of twenty rows in view, gives 16.
int ChannelGrid::TopRow() const {
    return verticalScrollBar()->value() + 1;
}

// Viewport positions start below the header, so its fixed height is added. With the list at the
// top, row 3 gives 50 + 25 = 75; once scrolled past, a row's top falls under 25.
QRect ChannelGrid::cellClientRect(int column, int row) const {
    const int left = columnViewportPosition(column);
    const int top = horizontalHeader()->maximumHeight() + rowViewportPosition(row - 1);
    return QRect(left, top, columnWidth(column) - 1, rowHeight(row - 1) - 1);
}

void ChannelGrid::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange)
        horizontalHeader()->setFont(font());
    QTableWidget::changeEvent(event);
}

void ChannelGrid::updateGeometries() {
    QTableWidget::updateGeometries();
    // The view sets the page to all visible rows on every update; a page
    // moves by one row less, so the last row stays in sight.
    verticalScrollBar()->setPageStep(PageRows);
}

QModelIndex ChannelGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    // The number column is never current.
    const QModelIndex next = QTableWidget::moveCursor(action, modifiers);
    if (next.isValid() && next.column() == 0)
        return model()->index(next.row(), 1);
    return next;
}

// Ctrl with an arrow scrolls the view by a row without asking the current row to move.
void ChannelGrid::keyPressEvent(QKeyEvent* event) {
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_PageDown:
        scrollRows(PageRows, PageRows);
        break;
    case Qt::Key_PageUp:
        scrollRows(-PageRows, -PageRows);
        break;
    case Qt::Key_Down:
        if (!ctrl)
            return QTableWidget::keyPressEvent(event);
        scrollRows(1, 0);
        break;
    case Qt::Key_Up:
        if (!ctrl)
            return QTableWidget::keyPressEvent(event);
        scrollRows(-1, 0);
        break;
    default:
        return QTableWidget::keyPressEvent(event);
    }
    event->accept();
}

void ChannelGrid::scrollRows(int scrollBy, int moveBy) {
    QScrollBar* bar = verticalScrollBar();
    // The bar limits the value to its range, so the position is read back: a page down from 14
    // asks for 18 and gets 15.
    bar->setValue(bar->value() + scrollBy);
    const int first = bar->value();
    const int last = std::min(first + VisibleRows, Channels) - 1;
    // The inner clamp keeps the row in the table, the outer one in view. After Ctrl+Down from the
    // top, current row 0 becomes 1, the first row shown.
    const int row = std::clamp(std::clamp(currentRow() + moveBy, 0, Channels - 1), first, last);
    setCurrentCell(row, std::max(currentColumn(), 1));
}

void ChannelGrid::wheelEvent(QWheelEvent* event) {
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    // Fine wheels send parts of a notch, so the remainder is kept: three deltas of 50 make 150,
    // one notch of 120 with 30 left over.
    wheelDelta_ += event->angleDelta().y();
    const int notches = wheelDelta_ / QWheelEvent::DefaultDeltasPerStep;
    wheelDelta_ -= notches * QWheelEvent::DefaultDeltasPerStep;
    if (notches != 0) {
        // A positive delta means the wheel turned away from the user, which moves up the list,
        // hence the minus.
        const int row = std::clamp(currentRow() - notches, 0, Channels - 1);
        setCurrentCell(row, std::max(currentColumn(), 1));
        scrollTo(currentIndex(), EnsureVisible);
    }
    event->accept();
}

bool ChannelGrid::eventFilter(QObject* watched, QEvent* event) {
    // The wheel over the scroll bar acts as over the grid.
    if (watched == verticalScrollBar() && event->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent*>(event));
        // Returning true keeps the bar from scrolling by itself as well.
        return true;
    }
    return QTableWidget::eventFilter(watched, event);
}
