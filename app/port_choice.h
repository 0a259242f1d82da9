// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "port_list.h"

#include <QComboBox>

// The port a fleet round sends to, chosen from the ports present. Each is
// shown as `--list-ports` shows it; the list is read again whenever it is
// opened, so a cable plugged in meanwhile is there. When exactly one USB
// serial adapter is present and nothing was chosen yet, it is chosen. A
// device the list does not show (a name under /dev/serial/by-id/) may be
// typed in.
class PortChoice : public QComboBox {
    Q_OBJECT
public:
    explicit PortChoice(PortLister listPorts = availableSerialPorts, QWidget* parent = nullptr);

    // The device chosen or typed: /dev/ttyUSB0, COM7; empty when none is.
    QString device() const;
    // Chooses device when it is present; false when it is not.
    bool choose(const QString& device);
    // Reads the ports again, keeping the one chosen when it is still there.
    void refresh();

    void showPopup() override;

private:
    PortLister listPorts_;
};
