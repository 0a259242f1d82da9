// SPDX-License-Identifier: GPL-3.0-or-later
#include "send_record.h"

#include "send_round.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QStringList>

#include <stdexcept>

namespace {
QString csvField(const QString& text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}
} // namespace

SendRecord::SendRecord(const QString& path) : file_(path) {
    const bool isNew = !QFileInfo(path).exists() || QFileInfo(path).size() == 0;
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append))
        throw std::runtime_error(QStringLiteral("Cannot open the log \"%1\". %2")
                                     .arg(path, file_.errorString())
                                     .toStdString());
    if (isNew)
        append(QStringLiteral("time,file,name,mmsi,atis-mmsi,device,frame-sha256,outcome"));
}

void SendRecord::record(const RoundRadio& radio, const QString& device, const QString& outcome) {
    QStringList fields{
        QDateTime::currentDateTimeUtc().toString(Qt::ISODate),
        radio.file,
        radio.vessel,
        radio.mmsi,
        radio.atisMmsi,
        device,
        QString::fromLatin1(
            QCryptographicHash::hash(radio.frame, QCryptographicHash::Sha256).toHex()),
        outcome};
    for (QString& field : fields)
        field = csvField(field);
    append(fields.join(QLatin1Char(',')));
}

void SendRecord::append(const QString& line) {
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    if (file_.write(bytes) != bytes.size() || !file_.flush())
        throw std::runtime_error(QStringLiteral("Cannot write the log \"%1\". %2")
                                     .arg(file_.fileName(), file_.errorString())
                                     .toStdString());
}
