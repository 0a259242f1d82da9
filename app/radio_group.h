// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QGroupBox>
#include <QStringList>

#include <vector>

class QRadioButton;

// Line height of the window's font, used for placing a group's items.
inline constexpr int WindowFontLineHeight = 16;

// Keeps a radio button a tab stop only while it is checked, so Tab reaches
// a set of mutually exclusive buttons at its checked one.
void tabStopWhenChecked(QRadioButton* button);

// A group of mutually exclusive choices laid out column by column: item i
// goes to column i / rows, row i % rows, with rows = ceil(items / columns).
// clicked() is emitted whenever the selection changes, by the user or by
// setItemIndex, and never when the selected item is clicked again.
class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    RadioGroup(const QString& caption, const QStringList& items, int columns, const QRect& place,
               QWidget* parent);

    int itemIndex() const { return itemIndex_; }
    // An index beyond the last item selects the last item.
    void setItemIndex(int index);
    int count() const { return static_cast<int>(buttons_.size()); }
    QRadioButton* button(int index) const { return buttons_.at(static_cast<std::size_t>(index)); }

signals:
    void clicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutItems();

    std::vector<QRadioButton*> buttons_;
    int columns_;
    int itemIndex_ = -1;
};
