// SPDX-License-Identifier: GPL-3.0-or-later
#include "port_choice.h"

#include <QLineEdit>

#include <algorithm>

// Fills an editable combo box from the port lister, each item carrying its device name as data
// beside the line shown. Every refresh rebuilds the items around the device chosen before it, and
// opening the popup refreshes first.
PortChoice::PortChoice(PortLister listPorts, QWidget* parent)
    : QComboBox(parent), listPorts_(std::move(listPorts)) {
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    refresh();
}

QString PortChoice::device() const {
    // Typing leaves the current index where it was, so the item counts only while the field still
    // shows its text.
    if (currentIndex() >= 0 && itemText(currentIndex()) == currentText())
        return currentData().toString();
    return currentText().trimmed();
}

bool PortChoice::choose(const QString& device) {
    const int index = findData(device);
    if (index < 0)
        return false;
    setCurrentIndex(index);
    return true;
}

void PortChoice::refresh() {
    // Read first, since the items and the text are emptied below.
    const QString chosen = device();
    const SerialPortList ports = listPorts_();
    clear();
    setEditText(QString());
    for (const SerialPortDescription& port : ports) {
        QString line = portListText({port});
        line.chop(1);
        addItem(line, port.device);
    }
    if (!chosen.isEmpty()) {
        // A device typed in stays, whether the list has it or not.
        if (!choose(chosen)) {
            // In this order: moving the index to -1 empties the field.
            setCurrentIndex(-1);
            setEditText(chosen);
        }
        return;
    }
    if (ports.empty()) {
        lineEdit()->setPlaceholderText(
            QStringLiteral("No serial port is there: plug the cable in"));
        setCurrentIndex(-1);
        return;
    }
    const auto isAdapter = [](const SerialPortDescription& p) { return !p.usbId.isEmpty(); };
    // One adapter among three ports is chosen; with two, the user has to pick.
    if (std::count_if(ports.begin(), ports.end(), isAdapter) == 1) {
        choose(std::find_if(ports.begin(), ports.end(), isAdapter)->device);
        return;
    }
    lineEdit()->setPlaceholderText(QStringLiteral("Choose the radio's port"));
    // The first item added to an empty box becomes current, which would pass for a choice.
    setCurrentIndex(-1);
}

void PortChoice::showPopup() {
    refresh();
    QComboBox::showPopup();
}
