// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "file_error.h"

#include <QByteArray>
#include <QString>

#include <memory>

class GrowingFile;

// A record that only grows, one line at a time (the commissioning record of
// a round of sends): every line is on the disk before append returns, and
// what a power cut or a kill left at the record's end is put right when it
// is opened again, so that every line written before the cut is kept and no
// new line is glued to a torn one.
class RecordFile {
public:
    // Opens the record at path, making it when missing. A plain file is put
    // right first: zeros at its end (a size that reached the disk before
    // the bytes did) are removed, and a last line without its line end (a
    // write cut off) is ended, so that it stays on a line of its own. A
    // record that holds no text (nothing, zeros, or only the first part of
    // the header) gets header and a line end. All of it is on the disk
    // before this returns. Throws FileError.
    RecordFile(const QString& path, const QByteArray& header);
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    // What the opening put right, in a few words ("a line cut off at its
    // end was ended"), for a note to the user; empty when nothing was wrong.
    QString repair() const { return repair_; }

    // Appends line and a line end, and returns once both are on the disk.
    // Throws FileError.
    void append(const QByteArray& line);

    QString path() const { return path_; }

private:
    std::unique_ptr<GrowingFile> file_;
    QString path_;
    QString repair_;
};
