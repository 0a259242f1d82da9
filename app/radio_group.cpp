// SPDX-License-Identifier: GPL-3.0-or-later
#include "radio_group.h"

#include <QRadioButton>

// Builds a box of exclusive radio buttons in which the buttons' toggled signals drive the stored
// selection. A click and setItemIndex both end in such a toggle, which records the index before
// emitting clicked(). Construction and resizing both compute the buttons' places anew from the
// box's size.
void tabStopWhenChecked(QRadioButton* button) {
    const auto update = [button](bool checked) {
        button->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
    };
    update(button->isChecked());
    QObject::connect(button, &QRadioButton::toggled, button, update);
}

RadioGroup::RadioGroup(const QString& caption, const QStringList& items, int columns,
                       const QRect& place, QWidget* parent)
    : QGroupBox(caption, parent), columns_(columns) {
    setGeometry(place);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        tabStopWhenChecked(button);
        // The button losing the check toggles too; only the one gaining it passes, so a change
        // emits clicked() once.
        connect(button, &QRadioButton::toggled, this, [this, i](bool checked) {
            if (!checked || itemIndex_ == i)
                return;
            itemIndex_ = i;
            emit clicked();
        });
        buttons_.push_back(button);
    }
    layoutItems();
}

void RadioGroup::setItemIndex(int index) {
    if (index >= count())
        index = count() - 1;
    // An empty group ends here too: index 0 is clamped to -1.
    if (index < 0 || index == itemIndex_)
        return;
    buttons_[static_cast<std::size_t>(index)]->setChecked(true);
}

void RadioGroup::resizeEvent(QResizeEvent* event) {
    QGroupBox::resizeEvent(event);
    layoutItems();
}

void RadioGroup::layoutItems() {
    const int n = count();
    if (n == 0)
        return;
    const int h = WindowFontLineHeight;
    // Rounded up: 5 items in 2 columns give (5 + 1) / 2 = 3 rows, the second column holding two.
    const int rows = (n + columns_ - 1) / columns_;
    const int itemWidth = (width() - 10) / columns_;
    const int free = height() - h - 5;
    const int itemHeight = free / rows;
    for (int i = 0; i < n; ++i) {
        const int column = i / rows;
        const int row = i % rows;
        buttons_[static_cast<std::size_t>(i)]->setGeometry(
            8 + column * itemWidth, h + 1 + (free % rows) / 2 + row * itemHeight, itemWidth,
            itemHeight);
    }
}
