// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The files the tests arrange and read back: an image's bytes, a file's
// bytes, and every file of a folder, so that a test can show what a step
// wrote and that a refusal wrote nothing.

#include "config_image.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QTest>

#include <map>

inline QByteArray bytesOf(const TConfigImage& image) {
    return QByteArray(reinterpret_cast<const char*>(image.data()),
                      static_cast<qsizetype>(image.size()));
}

// A file's bytes; empty when it cannot be read.
inline QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeFileBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Every file below folder, hidden ones too, with its bytes.
inline std::map<QString, QByteArray> filesIn(const QString& folder) {
    std::map<QString, QByteArray> files;
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString file = it.next();
        files[file] = fileBytes(file);
    }
    return files;
}

// Every entry below folder, hidden ones and links too, each as what it is:
// a file's size and SHA-256, a link's target, a folder, or anything else;
// links are not followed. What a step that must leave a folder as it was
// can be held to, whatever stands in it.
inline std::map<QString, QByteArray> entriesIn(const QString& folder) {
    std::map<QString, QByteArray> entries;
    for (QDirIterator it(folder,
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString entry = it.next();
        const QFileInfo info(entry);
        if (info.isSymLink())
            entries[entry] = "link to " + info.symLinkTarget().toUtf8();
        else if (info.isDir())
            entries[entry] = "folder";
        else if (info.isFile())
            entries[entry] =
                QByteArray::number(info.size()) + " bytes, " +
                QCryptographicHash::hash(fileBytes(entry), QCryptographicHash::Sha256).toHex();
        else
            entries[entry] = "other";
    }
    return entries;
}
