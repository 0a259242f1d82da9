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
#include <QRegularExpression>
#include <QTableWidgetItem>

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

void TForm1::describeChannels() {
    for (int entry = 0; entry < ChannelGrid::Channels; ++entry)
        describeChannel(entry);
}

void TForm1::describeChannel(int entry) {
    // The grid's cells hold no text of their own: the numbers are drawn in
    // the first column and the editor rows lie over the other two. What a
    // screen reader reads in a cell is its channel's number, frequency and
    // power, from the settings, also for the channels scrolled out of view.
    const QString channel = QStringLiteral("Channel %1").arg(entry + 1);
    const QString frequency = ReadPrivateFreq(entry);
    const bool blank = !frequency.contains(QRegularExpression(QStringLiteral("[0-9]")));
    const QString power = PowerNames[ReadPower(entry) != 0 ? 0 : 1];
    const QString texts[] = {
        channel,
        channel + QStringLiteral(" frequency ") + (blank ? QStringLiteral("blank") : frequency),
        channel + QStringLiteral(" power ") + power,
    };
    for (int column = 0; column < 3; ++column) {
        QTableWidgetItem* cell = PrivateFreq->item(entry, column);
        if (cell == nullptr) {
            cell = new QTableWidgetItem;
            PrivateFreq->setItem(entry, column, cell);
        }
        cell->setData(Qt::AccessibleTextRole, texts[column]);
    }
}
