// SPDX-License-Identifier: GPL-3.0-or-later
// Names for screen readers. A sighted user learns what a control is from
// its label, its group or the channel number beside it; these names say the
// same to a screen reader. Nothing on screen changes.

#include "main_window.h"

#include "field_rules.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

void TForm1::nameControls() {
    // The identity fields take their labels' texts, which have no mnemonic,
    // so nothing else about the labels changes.
    Label1->setBuddy(MMSI);
    Label2->setBuddy(ATIS_MMSI);

    PrivateChannel->setAccessibleName(QStringLiteral("Private Channel"));
    IntWxOnOff->setAccessibleName(QStringLiteral("International weather channels"));
    SwapOnOff->setAccessibleName(QStringLiteral("Swap band between USA and INT"));
    RadioGroup1->setAccessibleName(QStringLiteral("DSC and ATIS mode"));
    BandSelect->setAccessibleName(QStringLiteral("Band Select"));
    PrivateFreq->setAccessibleName(QStringLiteral("Private channels"));

    Box232->setAccessibleName(QStringLiteral("Serial port"));
    RadioButton1->setAccessibleName(QStringLiteral("COM1 port"));
    RadioButton2->setAccessibleName(QStringLiteral("COM2 port"));
    BitBtn2->setAccessibleName(QStringLiteral("Send"));
    BitBtn3->setAccessibleName(QStringLiteral("Close"));
}

void TForm1::nameRows() {
    // Each editor row names the channel it shows now, so the names move on
    // whenever the grid scrolls.
    for (int k = 0; k < Rows; ++k) {
        const auto row = static_cast<std::size_t>(k);
        const QString channel = QStringLiteral("Channel %1 ").arg(PrivateFreq->TopRow() + k);
        Freq[row]->setAccessibleName(channel + QStringLiteral("frequency"));
        Power[row]->setAccessibleName(channel + QStringLiteral("power"));
        Low[row]->setAccessibleName(channel + PowerNames[0]);
        High[row]->setAccessibleName(channel + PowerNames[1]);
    }
}
