#pragma once

#include <QTableWidget>

// The numbered list of the twenty private channels: a header row, a column
// of channel numbers and two columns that the editor rows lie over. Each
// line is 25 pixels (24 of cell and 1 of grid line).
class ChannelGrid : public QTableWidget {
    Q_OBJECT
public:
    static constexpr int Channels = 20;
    static constexpr int LineHeight = 25;
    static constexpr int VisibleRows = 5;

    explicit ChannelGrid(QWidget* parent = nullptr);

    // First channel shown, 1 when the list is at the top, up to 16.
    int TopRow() const;

    // Cell (column, channel row 1..20) in the grid's client coordinates,
    // inside its border and without the grid lines.
    QRect cellClientRect(int column, int row) const;

signals:
    void topRowChanged();
};
