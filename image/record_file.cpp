// SPDX-License-Identifier: GPL-3.0-or-later
#include "record_file.h"

#include "file_platform.h"

#include <QStringList>

#include <algorithm>

RecordFile::RecordFile(const QString& path, const QByteArray& header)
    : file_(std::make_unique<GrowingFile>(path)), path_(path) {
    if (!file_->isPlainFile()) {
        // A pipe, a terminal, or a file this user may only write: nothing to
        // read back; a header when it holds nothing yet.
        if (file_->size() == 0)
            file_->append(header + '\n');
        file_->sync();
        return;
    }
    // Only the record's end is read, however long it has grown: the zeros
    // a cut left there, and its last byte.
    const qint64 held = file_->size();
    qint64 end = held;
    constexpr qint64 Chunk = 64 * 1024;
    while (end > 0) {
        const qint64 from = std::max<qint64>(0, end - Chunk);
        const QByteArray tail = file_->readRange(from, end - from);
        qsizetype last = tail.size();
        while (last > 0 && tail[last - 1] == '\0')
            --last;
        const bool cutShort = tail.size() < end - from;
        end = from + last;
        if (last > 0 || cutShort)
            break;
    }
    QStringList repairs;
    if (end < held)
        repairs << QStringLiteral("zeros at its end were removed");
    const QByteArray headerLine = header + '\n';
    // A record longer than its header line has a header, whole or not.
    const QByteArray text =
        end <= headerLine.size() ? file_->readRange(0, end) : file_->readRange(end - 1, 1);
    if (end <= headerLine.size() &&
        (text.isEmpty() || (headerLine.startsWith(text) && text != headerLine))) {
        // No line yet, or a header cut off: the record starts over.
        if (held > 0)
            file_->cut(0);
        if (!text.isEmpty())
            repairs << QStringLiteral("a header cut off was written again");
        file_->append(headerLine);
    } else {
        if (end < held)
            file_->cut(end);
        if (!text.endsWith('\n')) {
            file_->append(QByteArray(1, '\n'));
            repairs << QStringLiteral("a line cut off at its end was ended");
        }
    }
    repair_ = repairs.join(QStringLiteral(", "));
    // Synced even when nothing changed: a record made just now needs its
    // name on the disk, and the next line counts on what is there.
    file_->sync();
}

RecordFile::~RecordFile() = default;

void RecordFile::append(const QByteArray& line) {
    file_->append(line + '\n');
    file_->sync();
}
