// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTableWidget>

// The numbered list of the twenty private channels: a header row, a column
// of channel numbers and two columns that the editor rows lie over. Each
// line is 25 pixels (24 of cell and 1 of grid line).
//
// Every cell is drawn in the grid's font, the header row's too: the header
// takes the grid's font explicitly, since some Qt releases give a header the
// application's font instead of its table's.
//
// It scrolls a row at a time: by its scroll bar (arrows one row, page area
// four rows, thumb row by row while dragging), and, only while it has the
// keyboard focus, by the keys and the mouse wheel, which move the current
// row and scroll when it leaves the view.
class ChannelGrid : public QTableWidget {
    Q_OBJECT
public:
    static constexpr int Channels = 20;
    static constexpr int LineHeight = 25;
    static constexpr int VisibleRows = 5;
    static constexpr int PageRows = VisibleRows - 1;

    explicit ChannelGrid(QWidget* parent = nullptr);

    // First channel shown, 1 when the list is at the top, up to 16.
    int TopRow() const;

    // Cell (column, channel row 1..20) in the grid's client coordinates,
    // inside its border and without the grid lines.
    QRect cellClientRect(int column, int row) const;

signals:
    void topRowChanged();

protected:
    void changeEvent(QEvent* event) override;
    void updateGeometries() override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Scrolls by rows and moves the current row by moveRows, keeping it in view.
    void scrollRows(int scrollBy, int moveBy);

    int wheelDelta_ = 0;
};
