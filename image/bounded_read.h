// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reading a file the user named whole, for everything the programs read
// besides the settings file itself: a fleet's sheet and profiles, a send
// log, the fleet's record. Only what can be read to its end at once is read,
// and never more than the file of its kind may hold, so that no file, link
// or device named in its place can make a program wait, or fill its memory.

#include <QByteArray>
#include <QString>

// What is read, for the messages that name it: "a sheet", "a send log", and
// the most bytes such a file may hold.
struct FileBound {
    QString kind;
    qint64 limit = 0;
};

// The bytes of the file at path, a plain file (a link is followed) or the
// program's own standard input (/dev/stdin when it is a pipe). Refused at
// once, unread, with what it is: a folder, a device, a FIFO or any other
// pipe that is not standard input (its writer may never come). A plain file
// larger than bound.limit is refused before a byte is read, and the message
// says its size and the bound; a pipe is read to the bound and no further.
// Throws FileError.
QByteArray readOrdinaryFile(const QString& path, const FileBound& bound);

// Refuses at once, unread, what readOrdinaryFile refuses for what it is: a
// folder, a device, a named pipe or any other pipe that is not standard
// input. Nothing for a plain file, nor for one that is not there. For a file
// read by other means (a base, by the settings file's reader). Throws
// FileError.
void refuseUnlessOrdinary(const QString& path);

// Why a plain file of size bytes, larger than bound.limit, is refused before
// it is read: its size and the bound.
QString tooLargeReason(qint64 size, const FileBound& bound);

// How the messages show a size: "16 MiB", "4,100 bytes",
// "268,435,457 bytes (256.0 MiB)".
QString shownSize(qint64 bytes);
