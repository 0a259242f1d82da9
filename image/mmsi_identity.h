// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

// What the nine digits of an MMSI say about the station: its kind, by the
// formats of the Maritime Mobile Service Identity, and for most kinds the
// Maritime Identification Digits (MID) that give its flag. The table of
// allocated MIDs is data the programs carry (image/data).

enum class MmsiKind {
    ShipStation,     // MIDxxxxxx
    Group,           // 0MIDxxxxx: a group of ship stations
    CoastStation,    // 00MIDxxxx
    SarAircraft,     // 111MIDxxx
    Handheld,        // 8MIDxxxxx: a handheld VHF with DSC and GNSS
    AisAtoN,         // 99MIDxxxx: an AIS aid to navigation
    ParentShipCraft, // 98MIDxxxx: a craft associated with a parent ship
    AisSart,         // 970xxyyyy
    ManOverboard,    // 972xxyyyy
    EpirbAis,        // 974xxyyyy
    NoFormat         // nine digits of no MMSI format (1..., 9... but the above)
};

struct MmsiIdentity {
    MmsiKind kind = MmsiKind::NoFormat;
    int mid = -1;    // the MID within the digits; -1 for kinds without one
    QString country; // the MID's country or area; empty when it is not allocated
};

// The kind and flag of nine digits; nullopt for anything but nine digits.
std::optional<MmsiIdentity> mmsiIdentity(const QString& digits);

// The kind in words: "ship station", "coast station", "AIS-SART"...
QString mmsiKindName(MmsiKind kind);

// The country or area an allocated MID stands for; empty for any other.
QString midCountry(int mid);

// The kind and flag in words, as show gives them after the digits:
// "ship station, Germany", "coast station, MID 199 not allocated",
// "AIS-SART". Empty for anything but nine digits.
QString mmsiDescription(const QString& digits);

// Why nine digits are not what a vessel's radio should carry: not a ship
// station's MMSI, or a MID that is not allocated. A warning, not a refusal:
// test radios carry such identities. Nothing for a ship station of an
// allocated MID, or for anything but nine digits.
std::optional<QString> mmsiWarning(const QString& digits);
