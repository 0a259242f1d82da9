// SPDX-License-Identifier: GPL-3.0-or-later
#include "mmsi_identity.h"

#include <QFile>
#include <QHash>
#include <QStringList>

namespace {
// The table of allocated MIDs, read once from the bundled CSV
// (mid,country,iso3166_alpha2,notes; a field with a comma is quoted, none
// holds a quote).
const QHash<int, QString>& midTable() {
    // The static runs its lambda on the first call and keeps the result for the life of the
    // process. A resource that cannot be opened leaves the table empty, so all MIDs then read as
    // not allocated.
    static const QHash<int, QString> table = [] {
        QHash<int, QString> mids;
        QFile file(QStringLiteral(":/veskal/maritime-identification-digits.csv"));
        if (!file.open(QIODevice::ReadOnly))
            return mids;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QString& line = lines[i];
            const qsizetype comma = line.indexOf(QLatin1Char(','));
            // Drops lines with no comma, such as the empty one that a final line break leaves
            // after split.
            if (comma < 0)
                continue;
            bool ok = false;
            const int mid = line.left(comma).toInt(&ok);
            if (!ok)
                continue;
            QString country;
            // A quoted country may hold commas, so it ends at the next quote. In 123,"A, B",XX the
            // comma is at 3 and the closing quote at 9, so 9 - 3 - 2 = 4 characters are taken from
            // 5 on.
            if (line.mid(comma + 1).startsWith(QLatin1Char('"')))
                country =
                    line.mid(comma + 2, line.indexOf(QLatin1Char('"'), comma + 2) - comma - 2);
            else
                country = line.mid(comma + 1).section(QLatin1Char(','), 0, 0);
            mids.insert(mid, country);
        }
        return mids;
    }();
    return table;
}

// Compares with ASCII 0 to 9 because QChar::isDigit would also accept the digits of other scripts.
// mmsiIdentity relies on both checks: its fixed positions need nine characters and its conversions
// need digits.
bool nineDigits(const QString& text) {
    if (text.size() != 9)
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}
} // namespace

QString midCountry(int mid) {
    return midTable().value(mid);
}

std::optional<MmsiIdentity> mmsiIdentity(const QString& digits) {
    if (!nineDigits(digits))
        return std::nullopt;
    // at is where the three MID digits begin. The calls below pass 0 to 3, so the slice stays
    // within the nine digits.
    const auto withMid = [&](MmsiKind kind, int at) {
        const int mid = digits.mid(at, 3).toInt();
        return MmsiIdentity{kind, mid, midCountry(mid)};
    };
    const QChar first = digits.at(0);
    // Must come before the test for a single 0: 002111234 is a coast station with MID 211, but
    // read as a group it would give MID 021.
    if (digits.startsWith(QLatin1String("00")))
        return withMid(MmsiKind::CoastStation, 2);
    if (first == QLatin1Char('0'))
        return withMid(MmsiKind::Group, 1);
    // Here the leading digit is the MID's own first digit, so ship stations have MIDs from 200 to
    // 799.
    if (first >= QLatin1Char('2') && first <= QLatin1Char('7'))
        return withMid(MmsiKind::ShipStation, 0);
    if (first == QLatin1Char('8'))
        return withMid(MmsiKind::Handheld, 1);
    if (digits.startsWith(QLatin1String("111")))
        return withMid(MmsiKind::SarAircraft, 3);
    if (digits.startsWith(QLatin1String("99")))
        return withMid(MmsiKind::AisAtoN, 2);
    if (digits.startsWith(QLatin1String("98")))
        return withMid(MmsiKind::ParentShipCraft, 2);
    // The 97x devices carry a maker's number and a serial, no MID.
    if (digits.startsWith(QLatin1String("970")))
        return MmsiIdentity{MmsiKind::AisSart, -1, {}};
    if (digits.startsWith(QLatin1String("972")))
        return MmsiIdentity{MmsiKind::ManOverboard, -1, {}};
    if (digits.startsWith(QLatin1String("974")))
        return MmsiIdentity{MmsiKind::EpirbAis, -1, {}};
    // Reached by digits such as 123456789, which match no prefix above. Callers can tell this
    // result from the nullopt for malformed text.
    return MmsiIdentity{MmsiKind::NoFormat, -1, {}};
}

QString mmsiKindName(MmsiKind kind) {
    switch (kind) {
    case MmsiKind::ShipStation:
        return QStringLiteral("ship station");
    case MmsiKind::Group:
        return QStringLiteral("group of ship stations");
    case MmsiKind::CoastStation:
        return QStringLiteral("coast station");
    case MmsiKind::SarAircraft:
        return QStringLiteral("SAR aircraft");
    case MmsiKind::Handheld:
        return QStringLiteral("handheld VHF");
    case MmsiKind::AisAtoN:
        return QStringLiteral("AIS aid to navigation");
    case MmsiKind::ParentShipCraft:
        return QStringLiteral("craft of a parent ship");
    case MmsiKind::AisSart:
        return QStringLiteral("AIS-SART");
    case MmsiKind::ManOverboard:
        return QStringLiteral("man-overboard device");
    case MmsiKind::EpirbAis:
        return QStringLiteral("EPIRB-AIS");
    case MmsiKind::NoFormat:
        // Breaks to the return below, which also answers for a value outside the enumeration.
        break;
    }
    return QStringLiteral("no MMSI format");
}

QString mmsiDescription(const QString& digits) {
    const std::optional<MmsiIdentity> identity = mmsiIdentity(digits);
    if (!identity)
        return {};
    QString text = mmsiKindName(identity->kind);
    // Compares with 0 because 000 can be read from digits such as 000001234, while -1 marks the
    // kinds without a MID. A MID of 21 is padded to 021.
    if (identity->mid >= 0)
        text += QStringLiteral(", ") + (identity->country.isEmpty()
                                            ? QStringLiteral("MID %1 not allocated")
                                                  .arg(identity->mid, 3, 10, QLatin1Char('0'))
                                            : identity->country);
    return text;
}

std::optional<QString> mmsiWarning(const QString& digits) {
    const std::optional<MmsiIdentity> identity = mmsiIdentity(digits);
    if (!identity)
        return std::nullopt;
    if (identity->kind == MmsiKind::NoFormat)
        return QStringLiteral("%1 is of no MMSI format; check the digits").arg(digits);
    if (identity->kind != MmsiKind::ShipStation)
        return QStringLiteral("%1 is not a ship station's MMSI (its form is that of: %2); "
                              "check the digits")
            .arg(digits, mmsiKindName(identity->kind));
    // Ship stations alone get this far, and they carry a MID, so an empty country means the table
    // has no name for it.
    if (identity->country.isEmpty())
        return QStringLiteral("%1 has the MID %2, which is allocated to no country; check the "
                              "digits")
            .arg(digits)
            .arg(identity->mid, 3, 10, QLatin1Char('0'));
    return std::nullopt;
}
