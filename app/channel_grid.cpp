#include "channel_grid.h"

#include <QHeaderView>
#include <QScrollBar>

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
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &ChannelGrid::topRowChanged);
}

int ChannelGrid::TopRow() const { return verticalScrollBar()->value() + 1; }

QRect ChannelGrid::cellClientRect(int column, int row) const {
    const int left = columnViewportPosition(column);
    const int top = horizontalHeader()->maximumHeight() + rowViewportPosition(row - 1);
    return QRect(left, top, columnWidth(column) - 1, rowHeight(row - 1) - 1);
}
