// SPDX-License-Identifier: GPL-3.0-or-later
#include "bounded_read.h"

#include "file_error.h"
#include "file_platform.h"

#include <QFile>
#include <QLocale>

#include <algorithm>

namespace {
[[noreturn]] void refuse(const QString& path, const QString& reason,
                         FileError::Step step = FileError::Step::Open) {
    throw FileError(step, path, reason);
}

QString tooLarge(qint64 size, const FileBound& bound) {
    return QStringLiteral("It holds %1, more than the %2 %3 may hold")
        .arg(shownSize(size), shownSize(bound.limit), bound.kind);
}
} // namespace

QString shownSize(qint64 bytes) {
    const QLocale english(QLocale::English);
    constexpr qint64 MiB = 1024 * 1024;
    if (bytes < MiB)
        return QStringLiteral("%1 bytes").arg(english.toString(bytes));
    if (bytes % MiB == 0)
        return QStringLiteral("%1 MiB").arg(english.toString(bytes / MiB));
    return QStringLiteral("%1 bytes (%2 MiB)")
        .arg(english.toString(bytes),
             english.toString(static_cast<double>(bytes) / static_cast<double>(MiB), 'f', 1));
}

void refuseUnlessOrdinary(const QString& path) {
    const bool input = isStandardInput(path);
    switch (kindOfFile(path)) {
    case FileKind::Folder:
        refuse(path, QStringLiteral("It is a folder"));
    case FileKind::Device:
        // Never read: a terminal would wait for a person, a disk would pour.
        if (!input)
            refuse(path, QStringLiteral("It is a device, not a file"));
        break;
    case FileKind::Pipe:
        // Opening a named pipe waits until something writes to it.
        if (!input)
            refuse(path, QStringLiteral("It is a named pipe (FIFO), not a file"));
        break;
    case FileKind::Missing:
    case FileKind::Regular:
    case FileKind::Other:
        break;
    }
}

QString tooLargeReason(qint64 size, const FileBound& bound) {
    return tooLarge(size, bound);
}

QByteArray readOrdinaryFile(const QString& path, const FileBound& bound) {
    if (kindOfFile(path) == FileKind::Missing)
        throw FileError::noSuchFile(path);
    refuseUnlessOrdinary(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        refuse(path, file.errorString());
    if (!file.isSequential() && file.size() > bound.limit)
        refuse(path, tooLarge(file.size(), bound), FileError::Step::Read);
    QByteArray bytes;
    // One byte more than the bound tells a file that grew, or a pipe that
    // gives more, from one that fits. A read reserves all it asks for: a
    // file of known size is asked for its size and one byte more, anything
    // else in chunks, so that a short file is not kept in a buffer of the
    // bound's size.
    const qint64 known = file.isSequential() ? 0 : file.size();
    const qint64 chunkSize = known > 0 ? known + 1 : qint64(64 * 1024);
    while (bytes.size() <= bound.limit) {
        const QByteArray chunk = file.read(std::min(bound.limit + 1 - bytes.size(), chunkSize));
        if (chunk.isEmpty())
            break;
        bytes += chunk;
    }
    if (bytes.capacity() - bytes.size() > 4096)
        bytes.squeeze();
    if (file.error() != QFileDevice::NoError)
        throw FileError(FileError::Step::Read, path, file.errorString());
    if (bytes.size() > bound.limit)
        refuse(path,
               QStringLiteral("It gives more than the %1 %2 may hold")
                   .arg(shownSize(bound.limit), bound.kind),
               FileError::Step::Read);
    return bytes;
}
