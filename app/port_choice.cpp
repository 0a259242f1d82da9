// SPDX-License-Identifier: GPL-3.0-or-later
#include "port_choice.h"

#include <algorithm>

PortChoice::PortChoice(PortLister listPorts, QWidget* parent)
    : QComboBox(parent), listPorts_(std::move(listPorts)) {
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    refresh();
}

QString PortChoice::device() const {
    return currentData().toString();
}

bool PortChoice::choose(const QString& device) {
    const int index = findData(device);
    if (index < 0)
        return false;
    setCurrentIndex(index);
    return true;
}

void PortChoice::refresh() {
    const QString chosen = device();
    const SerialPortList ports = listPorts_();
    clear();
    for (const SerialPortDescription& port : ports) {
        QString line = portListText({port});
        line.chop(1);
        addItem(line, port.device);
    }
    if (ports.empty()) {
        setPlaceholderText(QStringLiteral("No serial port is there: plug the cable in"));
        setCurrentIndex(-1);
        return;
    }
    if (!chosen.isEmpty() && choose(chosen))
        return;
    const auto isAdapter = [](const SerialPortDescription& p) { return !p.usbId.isEmpty(); };
    if (std::count_if(ports.begin(), ports.end(), isAdapter) == 1) {
        choose(std::find_if(ports.begin(), ports.end(), isAdapter)->device);
        return;
    }
    setPlaceholderText(QStringLiteral("Choose the radio's port"));
    setCurrentIndex(-1);
}

void PortChoice::showPopup() {
    refresh();
    QComboBox::showPopup();
}
