// SPDX-License-Identifier: GPL-3.0-or-later
#include "send_record.h"

#include "send_round.h"

#include "csv_text.h"
#include "record_file.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <stdexcept>

namespace {
const QStringList RecordColumns{"time",      "file",   "name",         "mmsi",
                                "atis-mmsi", "device", "frame-sha256", "outcome"};
} // namespace

SendRecord::SendRecord(const QString& path) {
    try {
        file_ = std::make_unique<RecordFile>(
            path, "\xef\xbb\xbf" + RecordColumns.join(QLatin1Char(',')).toUtf8());
    } catch (const FileError& failure) {
        throw std::runtime_error(QStringLiteral("Cannot open the log \"%1\". %2")
                                     .arg(path, failure.reason)
                                     .toStdString());
    }
}

SendRecord::~SendRecord() = default;

QString SendRecord::repair() const {
    return file_->repair();
}

void SendRecord::record(const RoundRadio& radio, const QString& device, const QString& outcome) {
    const QStringList fields{
        QDateTime::currentDateTimeUtc().toString(Qt::ISODate),
        recordedFileName(radio.file),
        radio.vessel,
        radio.mmsi,
        radio.atisMmsi,
        device,
        QString::fromLatin1(
            QCryptographicHash::hash(radio.frame, QCryptographicHash::Sha256).toHex()),
        outcome};
    QStringList cells;
    for (const QString& field : fields)
        cells << csvCell(field);
    try {
        file_->append(cells.join(QLatin1Char(',')).toUtf8());
    } catch (const FileError& failure) {
        throw std::runtime_error(QStringLiteral("Cannot write the log \"%1\". %2")
                                     .arg(file_->path(), failure.reason)
                                     .toStdString());
    }
}

QString recordedFileName(const QString& file) {
    if (file == QLatin1String("-"))
        return file;
    return QDir::cleanPath(QDir::fromNativeSeparators(file));
}

namespace {
QString absolutePath(const QString& file) {
    return QDir::cleanPath(QFileInfo(file).absoluteFilePath());
}
} // namespace

QStringList filesNotRecordedAsSent(const QStringList& files, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Cannot read the log \"%1\". %2")
                                     .arg(path, file.errorString())
                                     .toStdString());
    const std::vector<QStringList> rows = csvRows(QString::fromUtf8(file.readAll()));
    const qsizetype fileColumn = rows.empty() ? -1 : rows.front().indexOf(QStringLiteral("file"));
    const qsizetype outcomeColumn =
        rows.empty() ? -1 : rows.front().indexOf(QStringLiteral("outcome"));
    if (fileColumn < 0 || outcomeColumn < 0)
        throw std::runtime_error(QStringLiteral("\"%1\" is no log of send: its first line is not "
                                                "the header \"%2\"")
                                     .arg(path, RecordColumns.join(QLatin1Char(',')))
                                     .toStdString());
    QSet<QString> sent;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const QStringList& row = rows[i];
        if (row.size() <= std::max(fileColumn, outcomeColumn) ||
            row[outcomeColumn] != QLatin1String("sent"))
            continue;
        const QString name = csvCellText(row[fileColumn]);
        if (name != QLatin1String("-"))
            sent << absolutePath(name);
    }
    QStringList rest;
    for (const QString& file : files)
        if (file == QLatin1String("-") || !sent.contains(absolutePath(file)))
            rest << file;
    return rest;
}
