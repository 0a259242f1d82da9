// SPDX-License-Identifier: GPL-3.0-or-later
#include "record_file.h"

#include "file_platform.h"

#include <QStringList>

RecordFile::RecordFile(const QString& path, const QByteArray& header)
    : file_(std::make_unique<GrowingFile>(path)), path_(path) {
    if (!file_->isPlainFile()) {
        // A pipe or a terminal: nothing to read back, a header when it is new.
        file_->append(header + '\n');
        file_->sync();
        return;
    }
    const QByteArray held = file_->readAll();
    qsizetype end = held.size();
    while (end > 0 && held[end - 1] == '\0')
        --end;
    const QByteArray text = held.left(end);
    QStringList repairs;
    if (end < held.size())
        repairs << QStringLiteral("zeros at its end were removed");
    const QByteArray headerLine = header + '\n';
    if (text.isEmpty() || (headerLine.startsWith(text) && text != headerLine)) {
        // No line yet, or a header cut off: the record starts over.
        if (!held.isEmpty())
            file_->cut(0);
        if (!text.isEmpty())
            repairs << QStringLiteral("a header cut off was written again");
        file_->append(headerLine);
    } else {
        if (end < held.size())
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
