// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The commissioning sheet a technician hands the skipper after a round: one
// page a radio with what was sent to it, as the send record saw it go. The
// content here needs no GUI; sheet_pages.h lays it out on paper.

#include "send_record.h"
#include "send_round.h"

#include <QList>
#include <QString>
#include <QStringList>

struct CommissioningSheet {
    QString vessel;
    QString file;     // as the record names it
    QString mmsi;     // "211234560, ship station, Germany"; "none" when unset
    QString atisMmsi; // the digits, or "none"
    QString band;
    QString mode;
    QString privateChannels; // "enabled" or "disabled"
    QString weather;         // "on" or "off"
    QString bandSwap;        // "on" or "off"
    struct Channel {
        int number;        // 1..20
        QString frequency; // "155.075 MHz"
        QString power;     // "Low" or "High"
    };
    QList<Channel> channels; // those with a frequency, when the channels are enabled
    QString sentAt;          // "2027-01-05 09:14:02 UTC"
    QString device;
    QString frameSha256;
};

// The sheet of a radio as the window would send it, with the record's line
// of its sending.
CommissioningSheet commissioningSheet(const RoundRadio& radio, const SendLogLine& sent);

// The sheets of files, each from its last line in the record at recordPath
// that says it was sent. Every file is read first; a file the record does
// not show as sent, and one whose frame now is not the frame the record
// shows sent (changed since), are refused together, each named, in a
// std::runtime_error. Throws what readRoundRadio and lastSentLines throw.
QList<CommissioningSheet> commissioningSheets(const QStringList& files, const QString& recordPath);

// The program's name and version, as the sheet's foot gives it.
QString sheetProgramLine();
