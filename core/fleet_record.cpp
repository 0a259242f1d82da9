// SPDX-License-Identifier: GPL-3.0-or-later
#include "fleet_record.h"

#include "bounded_read.h"
#include "file_error.h"
#include "settings_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

// Keeps the list of a fleet folder's profiles with their hashes: builds its text, reads it back
// and judges whether it can be relied on. readFleetRecord settles what stands at the path first
// (links, then file kinds, then size), and only then reads the bytes and hands them to parsed(),
// so a fault comes back inside the reading and not as an exception. Writing goes the other way,
// through fleetRecordText, whose line form is the one parsed() accepts. The reading then answers
// holds() from its hash by name, and fileNames() from the entries in their order.
QString fleetRecordPath(const QString& folder) {
    return QDir(folder).filePath(QString::fromLatin1(FleetRecordFileName));
}

QByteArray fleetRecordHash(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Entries are written as they are, unchecked: a name with a slash or a line end in it gives a line
// that parsed() refuses.
QByteArray fleetRecordText(const FleetRecord& record) {
    QByteArray text;
    for (const FleetRecordEntry& entry : record)
        text += entry.sha256 + "  " + entry.fileName.toUtf8() + '\n';
    return text;
}

bool FleetRecordReading::placeUsable() const {
    // Each fault is listed and there is no default, so a compiler that warns of unhandled enum
    // values points here when a fault is added.
    switch (fault) {
    case FleetRecordFault::None:
    case FleetRecordFault::Missing:
    case FleetRecordFault::Unreadable:
    case FleetRecordFault::TooLarge:
    case FleetRecordFault::Damaged:
        return true;
    case FleetRecordFault::Folder:
    case FleetRecordFault::Fifo:
    case FleetRecordFault::Device:
    case FleetRecordFault::Link:
    case FleetRecordFault::Other:
        break;
    }
    return false;
}

bool FleetRecordReading::holds(const QString& fileName, const QByteArray& sha256) const {
    // A name the record lacks gives an empty list, so the answer is false and nothing is inserted.
    // The hash is compared byte for byte: upper-case digits would not match.
    return hashesOf.value(fileName).contains(sha256);
}

std::vector<QString> FleetRecordReading::fileNames() const {
    std::vector<QString> names;
    // A name with two lines (old hash and new) comes once, at its first place: lines for a, b, a
    // give a, b.
    QSet<QString> seen;
    for (const FleetRecordEntry& entry : record)
        if (!seen.contains(entry.fileName)) {
            seen.insert(entry.fileName);
            names.push_back(entry.fileName);
        }
    return names;
}

namespace {
FleetRecordReading faulty(const QString& path, FleetRecordFault fault, const QString& reason) {
    return {path, fault, reason, {}, {}};
}

// Whether path names a file inside folder (both canonical).
bool inside(const QString& path, const QString& folder) {
    // The slash is needed: without it "/fleets/north-old/x" would count as inside "/fleets/north".
    return !path.isEmpty() && !folder.isEmpty() && path.startsWith(folder + QLatin1Char('/'));
}

// The record's lines: every line of the form, each ended; the first that
// is not names the line.
FleetRecordReading parsed(const QString& path, const QByteArray& bytes) {
    // Without this an empty file would skip the loop below and pass as a sound record with no
    // entries.
    if (bytes.isEmpty())
        return faulty(path, FleetRecordFault::Damaged, QStringLiteral("is empty"));
    static const QRegularExpression line(QStringLiteral("^([0-9a-f]{64})  ([^/\\\\]+)$"));
    FleetRecordReading reading{path, FleetRecordFault::None, {}, {}, {}};
    qsizetype start = 0;
    for (int number = 1; start < bytes.size(); ++number) {
        // The last line needs its line end too: a write cut off within a name would otherwise
        // leave a shorter name that still fits the form.
        const qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            return faulty(path, FleetRecordFault::Damaged,
                          QStringLiteral("is damaged at line %1: the line is cut off").arg(number));
        const QByteArray raw = bytes.mid(start, end - start);
        const QString text = QString::fromUtf8(raw);
        const QRegularExpressionMatch match = line.match(text);
        // Decoding puts U+FFFD in place of bytes that are no UTF-8, so encoding the text again and
        // comparing finds a name that was changed by reading it.
        if (!match.hasMatch() || text.toUtf8() != raw)
            return faulty(path, FleetRecordFault::Damaged,
                          QStringLiteral("is damaged at line %1: it is not a SHA-256 and a "
                                         "profile's name")
                              .arg(number));
        reading.record.push_back({match.captured(2), match.captured(1).toLatin1()});
        reading.hashesOf[reading.record.back().fileName] << reading.record.back().sha256;
        start = end + 1;
    }
    return reading;
}
} // namespace

FleetRecordReading readFleetRecord(const QString& folder) {
    const QString path = fleetRecordPath(folder);
    const QFileInfo info(path);
    // Links are judged before the kinds below, since those speak of what the link leads to: a link
    // to a file elsewhere would pass as a regular file.
    if (info.isSymLink()) {
        const QString target = info.symLinkTarget();
        const QString canonical = info.canonicalFilePath();
        if (canonical.isEmpty())
            return faulty(path, FleetRecordFault::Link,
                          QStringLiteral("is a link to %1, which is not there").arg(target));
        // Asked before the folder test, or a link to a device outside the folder would be reported
        // as a mere link out of it.
        if (kindOfFile(path) == FileKind::Device)
            return faulty(path, FleetRecordFault::Device,
                          QStringLiteral("is a link to the device %1").arg(target));
        if (!inside(canonical, QFileInfo(folder).canonicalFilePath()))
            return faulty(path, FleetRecordFault::Link,
                          QStringLiteral("is a link to %1, outside the folder").arg(target));
    }
    switch (kindOfFile(path)) {
    case FileKind::Missing:
        return faulty(path, FleetRecordFault::Missing, QStringLiteral("is missing"));
    case FileKind::Folder:
        return faulty(path, FleetRecordFault::Folder, QStringLiteral("is a folder"));
    case FileKind::Pipe:
        return faulty(path, FleetRecordFault::Fifo, QStringLiteral("is a FIFO (a named pipe)"));
    case FileKind::Device:
        return faulty(path, FleetRecordFault::Device, QStringLiteral("is a device"));
    case FileKind::Other:
        return faulty(path, FleetRecordFault::Other, QStringLiteral("is not a file"));
    case FileKind::Regular:
        break;
    }
    // The size before a byte is read: the message gives it and the cap.
    if (info.size() > FleetRecordSizeLimit)
        return faulty(path, FleetRecordFault::TooLarge,
                      QStringLiteral("holds %1, more than the %2 a record may hold")
                          .arg(shownSize(info.size()), shownSize(FleetRecordSizeLimit)));
    QByteArray bytes;
    try {
        // The cap goes along with the read as well, since the file may have grown after its size
        // was taken.
        bytes = readOrdinaryFile(path, {QStringLiteral("a record"), FleetRecordSizeLimit});
    } catch (const FileError& failure) {
        return faulty(path, FleetRecordFault::Unreadable,
                      QStringLiteral("cannot be read (%1)").arg(failure.reason));
    }
    return parsed(path, bytes);
}

void writeFleetRecord(const QString& folder, const FleetRecord& record) {
    saveFileBytes(fleetRecordPath(folder), fleetRecordText(record));
}

void removeStaleFleetTemporaries(const QString& folder) {
    // Where there is no folder there is nothing to clear away, and that is no error.
    if (QFileInfo(folder).isDir())
        removeStaleTemporaryFiles(fleetRecordPath(folder));
}
