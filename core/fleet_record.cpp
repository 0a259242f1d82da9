// SPDX-License-Identifier: GPL-3.0-or-later
#include "fleet_record.h"

#include "file_error.h"
#include "settings_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

QString fleetRecordPath(const QString& folder) {
    return QDir(folder).filePath(QString::fromLatin1(FleetRecordFileName));
}

QByteArray fleetRecordHash(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QByteArray fleetRecordText(const FleetRecord& record) {
    QByteArray text;
    for (const FleetRecordEntry& entry : record)
        text += entry.sha256 + "  " + entry.fileName.toUtf8() + '\n';
    return text;
}

std::optional<FleetRecord> readFleetRecord(const QString& folder) {
    const QString path = fleetRecordPath(folder);
    QFile file(path);
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(FileError::Step::Open, path, file.errorString());
    static const QRegularExpression line(QStringLiteral("^([0-9a-f]{64})  ([^/\\\\]+)$"));
    FleetRecord record;
    // A profile name is short: the record of even a large fleet stays far
    // below the size of a settings file's limit per line.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString& text : lines) {
        const QRegularExpressionMatch match = line.match(text);
        if (!match.hasMatch())
            break;
        record.push_back({match.captured(2), match.captured(1).toLatin1()});
    }
    return record;
}

void writeFleetRecord(const QString& folder, const FleetRecord& record) {
    saveFileBytes(fleetRecordPath(folder), fleetRecordText(record));
}
