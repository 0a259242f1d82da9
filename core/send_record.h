// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The commissioning record of send rounds: one CSV line a radio, appended
// and flushed as each radio is done, so that what happened stays even if
// the round breaks off.

#include <QFile>
#include <QString>

struct RoundRadio;

class SendRecord {
public:
    // Opens path to append to; a new (or empty) file starts with the header.
    // Throws std::runtime_error naming the file when it cannot be opened.
    explicit SendRecord(const QString& path);

    // The line of one radio: the UTC time, file, name, MMSI, ATIS MMSI,
    // device, the frame's SHA-256 and the outcome. Throws
    // std::runtime_error when the line cannot be written.
    void record(const RoundRadio& radio, const QString& device, const QString& outcome);

private:
    void append(const QString& line);

    QFile file_;
};
