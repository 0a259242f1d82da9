// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings_file.h"

#include "file_platform.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

QString settingsPath(const QString& exeDir) {
    return exeDir + QLatin1String(SettingsFileName);
}

bool loadSettings(const QString& path, TConfigImage& image) {
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Cannot open file \"%1\". %2")
                                     .arg(path, file.errorString())
                                     .toStdString());
    const QByteArray bytes = file.read(static_cast<qint64>(image.size()));
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(QStringLiteral("Cannot read file \"%1\". %2")
                                     .arg(path, file.errorString())
                                     .toStdString());
    std::copy(bytes.begin(), bytes.end(), image.begin());
    return true;
}

void saveFileBytes(const QString& path, const QByteArray& bytes) {
    const FileSizeLimitAsError limitAsError;
    const QFileInfo existing(path);
    // Said here, in the system's words: the temporary file's own refusal
    // would name the path a second time.
    if (existing.isFile() && !existing.isWritable())
        throw std::runtime_error(QStringLiteral("Cannot create file \"%1\". %2")
                                     .arg(path, qt_error_string(EACCES))
                                     .toStdString());
    QSaveFile file(path);
    const auto fail = [&] {
        return std::runtime_error(QStringLiteral("Cannot create file \"%1\". %2")
                                      .arg(path, file.errorString())
                                      .toStdString());
    };
    // Unbuffered, so a short write (full disk, size limit) shows in write()'s
    // result; a buffered write would only fail silently at commit.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        // A folder the user may not write, holding a file the user may (one
        // handed out by an administrator), leaves no room for a temporary
        // file: the file is then written over in place. Only a refused
        // temporary file leads there, never a full disk.
        if (existing.isFile() && !QFileInfo(existing.absolutePath()).isWritable() &&
            writeFileInPlace(path, bytes))
            return;
        throw fail();
    }
    errno = 0;
    if (file.write(bytes) != bytes.size()) {
        // A short write leaves the device without an error of its own: name the system's.
        const QString reason = errno != 0 ? qt_error_string(errno) : file.errorString();
        throw std::runtime_error(
            QStringLiteral("Cannot write file \"%1\". %2").arg(path, reason).toStdString());
    }
    if (!file.commit())
        throw fail();
}

void saveSettings(const QString& path, const TConfigImage& image) {
    saveFileBytes(path, QByteArray(reinterpret_cast<const char*>(image.data()),
                                   static_cast<qsizetype>(image.size())));
}

void removeStaleTemporaryFiles(const QString& path) {
    const QFileInfo settings(path);
    const QRegularExpression temporaryName(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(settings.fileName()) + QStringLiteral("\\.[A-Za-z]{6}")));
    QDirIterator entries(settings.absolutePath(), QDir::Files | QDir::Hidden | QDir::System);
    while (entries.hasNext()) {
        entries.next();
        // The name first: it costs nothing, and rules out the settings file.
        if (!temporaryName.match(entries.fileName()).hasMatch())
            continue;
        const QFileInfo candidate = entries.fileInfo();
        if (!candidate.isSymLink() && candidate.isFile() && ownedByUser(candidate))
            QFile::remove(candidate.absoluteFilePath());
    }
}
