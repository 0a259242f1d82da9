// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The commissioning record of send rounds: one CSV line a radio, on the
// disk before the next radio (RecordFile), so that what happened stays even
// if the round breaks off or the power is cut. A new record starts with a
// UTF-8 byte-order mark (so that a spreadsheet on Windows shows the names
// right) and its header; every cell is written by csvCell, so that no name
// or reason is taken for a formula.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class RecordFile;
struct RoundRadio;

// Where the record takes the time of each line from: the system's clock, in
// UTC, or a clock a test sets.
using RecordClock = std::function<QDateTime()>;

class SendRecord {
public:
    // Opens path to append to, putting right what a cut left at its end; a
    // new (or empty) file starts with the header. Throws std::runtime_error
    // naming the file when it cannot be opened.
    explicit SendRecord(const QString& path, RecordClock clock = &QDateTime::currentDateTimeUtc);
    ~SendRecord();
    SendRecord(const SendRecord&) = delete;
    SendRecord& operator=(const SendRecord&) = delete;

    // What the opening put right at the record's end, in a few words ("a
    // line cut off at its end was ended"), for a note; empty when nothing.
    QString repair() const;

    // The line of one radio: the UTC time, file (recordedFileName), name,
    // MMSI, ATIS MMSI, device, the frame's SHA-256 and the outcome. Throws
    // std::runtime_error when the line cannot be written.
    void record(const RoundRadio& radio, const QString& device, const QString& outcome);

private:
    std::unique_ptr<RecordFile> file_;
    RecordClock clock_;
};

// How the record names a file: the same on every system, with forward
// slashes ("vessels/aurora.json", typed as vessels\aurora.json on Windows).
QString recordedFileName(const QString& file);

// The most a send log is read to: some 80,000 radios' lines. A longer log
// is refused, with its size, before a byte of it is read.
inline constexpr qint64 SendLogSizeLimit = 16 * 1024 * 1024;

// One radio's line of a send log, as read back: its line in the file, and
// the cells the programs use.
struct SendLogLine {
    int line = 0;
    QString time;
    QString file;
    QString outcome;
    QString device;
    QString frameSha256;
};

// The radios' lines of a send log's bytes, read by the CSV rules of every
// CSV the programs read (the delimiter and encoding a spreadsheet saved it
// with; its columns found by the header's names). A line cut off (a quote
// left open, cells missing) is left out. name stands for the file in
// messages. Throws std::runtime_error when the text is no log of send.
std::vector<SendLogLine> sendLogLines(const QByteArray& bytes, const QString& name);

// The send log at path, read within SendLogSizeLimit (a plain file: a
// folder, a device or a named pipe is refused unread). Throws
// std::runtime_error naming the file.
std::vector<SendLogLine> readSendLog(const QString& path);

// The files of a round that the record at path does not record as sent
// (no line of it has the outcome "sent"), in their order: what a round
// resumed from the record sends. A file is told by its absolute path; the
// record's relative names are taken from the current folder, as the round
// that wrote them took them. Throws std::runtime_error naming the file when
// it cannot be read or has no header of a record.
QStringList filesNotRecordedAsSent(const QStringList& files, const QString& path);

// For each of files, the last line of the record at path that records it as
// sent; nullopt for a file it does not. A relative name in the record is
// taken from the current folder, as a round in the terminal names its
// files, or from the record's own folder, as a fleet window's round names
// them. Throws as readSendLog.
std::vector<std::optional<SendLogLine>> lastSentLines(const QStringList& files,
                                                      const QString& path);
