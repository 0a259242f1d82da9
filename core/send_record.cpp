// SPDX-License-Identifier: GPL-3.0-or-later
#include "send_record.h"

#include "fleet_sheet.h"
#include "send_round.h"

#include "bounded_read.h"

#include "csv_text.h"
#include "record_file.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <stdexcept>

namespace {
// Appends the outcome of each radio to a CSV log and reads such logs back to tell which files were
// sent. SendRecord writes through a RecordFile, with the cells in the order of the columns below;
// sendLogLines finds them again by heading, so reading does not depend on that order. readSendLog
// feeds it a file's bytes, and the two lookups at the end match lines to files by cleaned absolute
// path. FileError and the sheet errors leave here as std::runtime_error naming the log.
const QStringList RecordColumns{"time",      "file",   "name",         "mmsi",
                                "atis-mmsi", "device", "frame-sha256", "outcome"};
} // namespace

SendRecord::SendRecord(const QString& path, RecordClock clock) : clock_(std::move(clock)) {
    try {
        file_ = std::make_unique<RecordFile>(
            path, "\xef\xbb\xbf" + RecordColumns.join(QLatin1Char(',')).toUtf8());
    } catch (const FileError& failure) {
        throw std::runtime_error(QStringLiteral("Cannot open the log \"%1\". %2")
                                     .arg(path, failure.reason)
                                     .toStdString());
    }
}

// Defined here, where RecordFile is a complete type: the header only declares it, and unique_ptr
// cannot delete an incomplete type.
SendRecord::~SendRecord() = default;

QString SendRecord::repair() const {
    return file_->repair();
}

// The cells must stay in the order of RecordColumns, from which the header is written. The hash is
// of radio.frame, not of the file's bytes.
void SendRecord::record(const RoundRadio& radio, const QString& device, const QString& outcome) {
    const QStringList fields{
        clock_().toUTC().toString(Qt::ISODate),
        recordedFileName(radio.file),
        radio.vessel,
        radio.mmsi,
        radio.atisMmsi,
        device,
        QString::fromLatin1(
            QCryptographicHash::hash(radio.frame, QCryptographicHash::Sha256).toHex()),
        outcome};
    // Cells go through csvCell one at a time, before the join: afterwards a comma inside a name
    // could not be told from a separator.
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
// Works on the text alone, so the file need not exist: from /fleet, "a/../b.json" gives
// /fleet/b.json. Symbolic links are not followed.
QString absolutePath(const QString& file) {
    return QDir::cleanPath(QFileInfo(file).absoluteFilePath());
}
} // namespace

std::vector<SendLogLine> sendLogLines(const QByteArray& bytes, const QString& name) {
    Sheet log;
    try {
        log = parseCsv(bytes, name, std::nullopt, CsvRows::TornKept);
    } catch (const SheetEncodingError& failure) {
        throw std::runtime_error(QStringLiteral("Cannot read the log \"%1\". Line %2 is not "
                                                "UTF-8 text: a spreadsheet saved the log in an "
                                                "8-bit code page. Save it as \"CSV UTF-8\"")
                                     .arg(name)
                                     .arg(failure.line)
                                     .toStdString());
    } catch (const SheetError& failure) {
        QString problem = failure.problem;
        problem[0] = problem[0].toUpper();
        if (failure.line > 0)
            problem = QStringLiteral("Line %1: %2").arg(failure.line).arg(failure.problem);
        throw std::runtime_error(
            QStringLiteral("Cannot read the log \"%1\". %2").arg(name, problem).toStdString());
    }
    // Takes the first heading that matches, outer blanks and letter case aside (" Outcome"
    // counts); -1 for an empty log or a heading not found.
    const auto column = [&](const char* heading) -> qsizetype {
        if (log.rows.empty())
            return -1;
        const QStringList& header = log.rows.front().cells;
        for (qsizetype i = 0; i < header.size(); ++i)
            if (header[i].trimmed().compare(QLatin1String(heading), Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    const qsizetype timeColumn = column("time");
    const qsizetype fileColumn = column("file");
    const qsizetype outcomeColumn = column("outcome");
    const qsizetype deviceColumn = column("device");
    const qsizetype hashColumn = column("frame-sha256");
    // Only these two columns are required. A missing time, device or hash column stays at -1, for
    // which value() below gives an empty string.
    if (fileColumn < 0 || outcomeColumn < 0)
        throw std::runtime_error(QStringLiteral("\"%1\" is no log of send: its first line is not "
                                                "the header \"%2\"")
                                     .arg(name, RecordColumns.join(QLatin1Char(',')))
                                     .toStdString());
    std::vector<SendLogLine> lines;
    for (std::size_t i = 1; i < log.rows.size(); ++i) {
        const SheetRow& row = log.rows[i];
        // With the columns as record writes them, file is 1 and outcome 7, so a row needs at least
        // eight cells; past this check the [] below stay in range.
        if (row.torn || row.cells.size() <= std::max(fileColumn, outcomeColumn))
            continue;
        lines.push_back({row.line, row.cells.value(timeColumn), row.cells[fileColumn],
                         row.cells[outcomeColumn], row.cells.value(deviceColumn),
                         row.cells.value(hashColumn)});
    }
    return lines;
}

std::vector<SendLogLine> readSendLog(const QString& path) {
    QByteArray bytes;
    try {
        bytes = readOrdinaryFile(path, {QStringLiteral("a send log"), SendLogSizeLimit});
    } catch (const FileError& failure) {
        throw std::runtime_error(QStringLiteral("Cannot read the log \"%1\". %2")
                                     .arg(path, failure.reason)
                                     .toStdString());
    }
    return sendLogLines(bytes, path);
}

// One "sent" line is enough: a later "failed" or "skipped" line of the same file does not bring it
// back. The standard stream, "-", has no path to compare and is kept whatever the log says.
QStringList filesNotRecordedAsSent(const QStringList& files, const QString& path) {
    QSet<QString> sent;
    for (const SendLogLine& line : readSendLog(path))
        if (line.outcome == QLatin1String("sent") && line.file != QLatin1String("-"))
            sent << absolutePath(line.file);
    QStringList rest;
    for (const QString& file : files)
        if (file == QLatin1String("-") || !sent.contains(absolutePath(file)))
            rest << file;
    return rest;
}

std::vector<std::optional<SendLogLine>> lastSentLines(const QStringList& files,
                                                      const QString& path) {
    const QDir recordFolder = QFileInfo(path).absoluteDir();
    QStringList wanted;
    for (const QString& file : files)
        wanted << absolutePath(file);
    // One place for each of files, at the same index. Later log lines overwrite earlier ones, so
    // the last "sent" line stands.
    std::vector<std::optional<SendLogLine>> lines(files.size());
    for (const SendLogLine& line : readSendLog(path)) {
        if (line.outcome != QLatin1String("sent") || line.file == QLatin1String("-"))
            continue;
        // For a log in /fleet read from /home, "aurora.json" matches both /home/aurora.json and
        // /fleet/aurora.json; an absolute name gives the same path twice.
        const QString fromHere = absolutePath(line.file);
        const QString fromRecord = QDir::cleanPath(recordFolder.absoluteFilePath(line.file));
        for (qsizetype k = 0; k < wanted.size(); ++k)
            if (wanted[k] == fromHere || wanted[k] == fromRecord)
                lines[k] = line;
    }
    return lines;
}
