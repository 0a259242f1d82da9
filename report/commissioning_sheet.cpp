// SPDX-License-Identifier: GPL-3.0-or-later
#include "commissioning_sheet.h"

#include "field_rules.h"
#include "mmsi_identity.h"
#include "profile_fields.h"
#include "session.h"

#include <QCryptographicHash>
#include <QDateTime>

#include <stdexcept>

namespace {
// Turns settings files and their lines in the send record into the plain strings of a sheet.
// commissioningSheets reads the files and the record, compares the hash of each file's frame with
// the recorded one, and hands matching pairs to commissioningSheet, which takes the settings from
// the image and the sending details from the record. Refusals are gathered over the whole loop, so
// one refused file withholds the complete set.
QString orNone(const QString& text) {
    return text.isEmpty() ? QStringLiteral("none") : text;
}

// "2027-01-05T09:14:02Z" as "2027-01-05 09:14:02 UTC"; a time the record
// holds in another form is shown as it is.
QString recordedTime(const QString& time) {
    const QDateTime parsed = QDateTime::fromString(time, Qt::ISODate);
    if (!parsed.isValid())
        return time;
    // An offset in the text is converted: "2027-01-05T10:14:02+01:00" also gives "2027-01-05
    // 09:14:02 UTC".
    return parsed.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" UTC");
}

QString megahertz(const QString& kilohertz) {
    bool number = false;
    const int value = kilohertz.toInt(&number);
    if (!number)
        return kilohertz + QStringLiteral(" kHz");
    // Integer arithmetic keeps the decimals exact, and the remainder is padded to three digits:
    // 156050 gives 156 and 50, shown as "156.050 MHz".
    return QStringLiteral("%1.%2 MHz").arg(value / 1000).arg(value % 1000, 3, 10, QLatin1Char('0'));
}
} // namespace

CommissioningSheet commissioningSheet(const RoundRadio& radio, const SendLogLine& sent) {
    const TConfigImage image = normalisedAtStart(radio.image);
    const auto text = [&image](const QString& key) { return fieldValueText(image, key); };
    CommissioningSheet sheet;
    sheet.vessel = radio.vessel;
    sheet.file = sent.file;
    const QString mmsi = text(QStringLiteral("mmsi"));
    const QString identity = mmsiDescription(mmsi);
    // With no description the number stands alone, or "none" when that is empty too.
    sheet.mmsi = identity.isEmpty() ? orNone(mmsi) : mmsi + QStringLiteral(", ") + identity;
    sheet.atisMmsi = orNone(text(QStringLiteral("atis-mmsi")));
    sheet.band = text(QStringLiteral("band"));
    sheet.mode = text(QStringLiteral("mode"));
    const bool enabled = readPrivateChannel(image) == 1;
    sheet.privateChannels = enabled ? QStringLiteral("enabled") : QStringLiteral("disabled");
    sheet.weather = text(QStringLiteral("int-wx"));
    sheet.bandSwap = text(QStringLiteral("swap-band"));
    // While private channels are disabled the list stays empty, even if the image still holds
    // frequencies.
    if (enabled)
        for (int n = 1; n <= offs::EntryCount; ++n) {
            // Channels without a frequency are skipped but the others keep their numbers, so the
            // list may run 1, 4, 7.
            const QString frequency = text(QStringLiteral("channel.%1").arg(n));
            if (!frequency.isEmpty())
                sheet.channels.append(
                    {n, megahertz(frequency), text(QStringLiteral("power.%1").arg(n))});
        }
    sheet.sentAt = recordedTime(sent.time);
    sheet.device = sent.device;
    sheet.frameSha256 = sent.frameSha256;
    return sheet;
}

QList<CommissioningSheet> commissioningSheets(const QStringList& files, const QString& recordPath) {
    std::vector<RoundRadio> radios;
    for (const QString& file : files)
        radios.push_back(readRoundRadio(file));
    const std::vector<std::optional<SendLogLine>> lines = lastSentLines(files, recordPath);
    QStringList refusals;
    QList<CommissioningSheet> sheets;
    // radios[i] and lines[i] are taken as the same file, so both must stay in the order of files.
    for (std::size_t i = 0; i < radios.size(); ++i) {
        const RoundRadio& radio = radios[i];
        if (!lines[i]) {
            refusals << QStringLiteral("%1 is not recorded as sent in \"%2\"")
                            .arg(radio.file, recordPath);
            continue;
        }
        const QString frame = QString::fromLatin1(
            QCryptographicHash::hash(radio.frame, QCryptographicHash::Sha256).toHex());
        // toHex gives lowercase digits; a record written in capitals must still match.
        if (frame.compare(lines[i]->frameSha256, Qt::CaseInsensitive) != 0) {
            refusals << QStringLiteral("%1 has changed since it was sent at %2: the radio holds "
                                       "the frame the record shows, not the file's settings now")
                            .arg(radio.file, recordedTime(lines[i]->time));
            continue;
        }
        sheets.append(commissioningSheet(radio, *lines[i]));
    }
    // Thrown only after the loop, so that the message names every refused file at once.
    if (!refusals.isEmpty())
        throw std::runtime_error(QStringLiteral("No sheet was written: %1.")
                                     .arg(refusals.join(QStringLiteral("; ")))
                                     .toStdString());
    return sheets;
}

QString sheetProgramLine() {
    // The literals are joined at compile time, so VESKAL_VERSION must be a macro that expands to a
    // string literal.
    return QStringLiteral("Veskal Radio " VESKAL_VERSION);
}
