#include "settings_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

QString ExeDir;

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
    QSaveFile file(path);
    const auto fail = [&] {
        return std::runtime_error(QStringLiteral("Cannot create file \"%1\". %2")
                                      .arg(path, file.errorString())
                                      .toStdString());
    };
    // A folder the user may not write, holding a file the user may (one
    // handed out by an administrator), leaves no room for a temporary file:
    // the file is then written in place, truncated and rewritten. Only a
    // refused temporary file leads there, never a full disk.
    file.setDirectWriteFallback(true);
    // Unbuffered, so a short write (full disk, size limit) shows in write()'s
    // result; a buffered write would only fail silently at commit.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw fail();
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
