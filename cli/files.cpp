// SPDX-License-Identifier: GPL-3.0-or-later
#include "files.h"

#include "settings_file.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace cli {
namespace {
// No settings file comes near this; a bigger one is not read at all.
constexpr qint64 MostBytes = 1024 * 1024;

QString shownPath(const QString& path) {
    return isStandardStream(path) ? QStringLiteral("standard input") : path;
}
} // namespace

bool isStandardStream(const QString& path) {
    return path == QLatin1String("-");
}

Document documentOfBytes(const QByteArray& bytes, const QString& name) {
    if (bytes.size() > MostBytes)
        throw std::runtime_error(
            QStringLiteral("\"%1\" is larger than 1 MiB: it is no settings file")
                .arg(name)
                .toStdString());
    Document document;
    document.form = formOfContent(bytes);
    if (document.form == SettingsForm::Image) {
        const qsizetype n = std::min(bytes.size(), static_cast<qsizetype>(document.image.size()));
        std::copy(bytes.begin(), bytes.begin() + n, document.image.begin());
        return document;
    }
    try {
        ProfileContent content = readProfileContent(bytes);
        document.image = content.image;
        document.label = std::move(content.label);
    } catch (const ProfileError& e) {
        throw ProfileError(e.key, e.line, e.problem, name);
    }
    return document;
}

Document readDocument(const QString& path, Console& console) {
    if (isStandardStream(path))
        return documentOfBytes(console.readAll(), shownPath(path));
    const QFileInfo info(path);
    if (info.isDir())
        throw std::runtime_error(
            QStringLiteral("\"%1\" is a folder, not a settings file").arg(path).toStdString());
    if (!info.exists())
        throw std::runtime_error(QStringLiteral("Cannot open file \"%1\". There is no such file")
                                     .arg(path)
                                     .toStdString());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Cannot open file \"%1\". %2")
                                     .arg(path, file.errorString())
                                     .toStdString());
    // A pipe or a device has no size to ask: read up to the bound and one
    // byte more.
    const QByteArray bytes = file.read(MostBytes + 1);
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(QStringLiteral("Cannot read file \"%1\". %2")
                                     .arg(path, file.errorString())
                                     .toStdString());
    return documentOfBytes(bytes, path);
}

QByteArray bytesOf(const Document& document, SettingsForm form) {
    if (form == SettingsForm::Profile)
        return writeProfile(document.image, document.label);
    return QByteArray(reinterpret_cast<const char*>(document.image.data()),
                      static_cast<qsizetype>(document.image.size()));
}

void noteOpenWindow(const QString& path, Console& console) {
    if (isStandardStream(path) || !QFileInfo(path).isFile())
        return;
    if (SettingsLock::isHeld(path))
        console.error(QStringLiteral("note: %1 is open in a Veskal window; its unsaved edits are "
                                     "not in the file")
                          .arg(path));
}

WriteLock::WriteLock(const QString& path, Console* console) {
    if (isStandardStream(path))
        return;
    lock_ = std::make_unique<SettingsLock>(path);
    if (lock_->heldElsewhere())
        throw std::runtime_error(QStringLiteral("%1 is open in a Veskal window: close it first")
                                     .arg(path)
                                     .toStdString());
    if (console && !problem().isEmpty())
        console->error(QStringLiteral("%1 is written without a lock: %2.").arg(path, problem()));
}

QString WriteLock::problem() const {
    return lock_ ? lock_->problem() : QString();
}

void writeOutput(const QString& path, const QByteArray& bytes, Console& console) {
    if (isStandardStream(path)) {
        console.out(bytes);
        return;
    }
    removeStaleTemporaryFiles(path);
    saveFileBytes(path, bytes);
}

QString escaped(const QString& text, qsizetype most) {
    if (most < 0)
        most = text.size();
    QString shown;
    for (qsizetype i = 0; i < text.size() && i < most; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n'))
            shown += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            shown += QStringLiteral("\\r");
        else if (c == QLatin1Char('\t'))
            shown += QStringLiteral("\\t");
        else if (c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() < 0xa0))
            shown += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    if (text.size() > most)
        shown += QChar(0x2026);
    return shown;
}

QString quotedForMessage(const QString& text) {
    return escaped(text, 40);
}

} // namespace cli
