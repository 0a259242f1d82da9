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
// Moves settings documents between files, standard streams and bytes. Each function that takes a
// path treats "-" apart: it goes through the console and has neither a lock nor a window note.
// writeOutput() takes no lock itself, so a command makes a WriteLock first and keeps it until the
// write is done.
QString shownPath(const QString& path) {
    return isStandardStream(path) ? QStringLiteral("standard input") : path;
}
} // namespace

bool isStandardStream(const QString& path) {
    return path == QLatin1String("-");
}

Document documentOfBytes(const QByteArray& bytes, const QString& name) {
    return settingsDocumentFromBytes(bytes, ContentRule::NamedFile, name);
}

namespace {
// What a rewrite in place cut off by a power cut left is put right before
// the file is read, by whoever holds the file (or when nobody does).
void finishRewriteOf(const QString& path, Console& console) {
    if (const std::optional<QString> restored = finishInterruptedRewrite(path))
        console.error(*restored);
}
} // namespace

Document readDocument(const QString& path, Console& console) {
    if (isStandardStream(path))
        return documentOfBytes(console.readAll(), shownPath(path));
    // A window that holds the file may be writing it this moment; a
    // command that holds it has put it right already (WriteLock).
    if (!SettingsLock::isHeld(path))
        finishRewriteOf(path, console);
    if (auto document = readSettingsDocument(path, ContentRule::NamedFile))
        return std::move(*document);
    throw FileError::noSuchFile(path);
}

QByteArray bytesOf(const Document& document, SettingsForm form) {
    if (form == SettingsForm::Profile)
        return writeProfile(document.image, document.label);
    // Copies by length, so zero bytes in the image are kept. The label has no place in this form
    // and is dropped.
    return QByteArray(reinterpret_cast<const char*>(document.image.data()),
                      static_cast<qsizetype>(document.image.size()));
}

void noteOpenWindow(const QString& path, Console& console) {
    // A missing file passes silently here; reading it reports the error.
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
    lock_ = takeCommandLock(path);
    if (console && !problem().isEmpty())
        console->error(QStringLiteral("%1 is written without a lock: %2.").arg(path, problem()));
    if (const std::optional<QString> restored = finishInterruptedRewrite(path); restored && console)
        console->error(*restored);
}

// Standard output has no lock object and so no problem.
QString WriteLock::problem() const {
    return lock_ ? lock_->problem() : QString();
}

void writeOutput(const QString& path, const QByteArray& bytes, SettingsForm form,
                 Console& console) {
    if (isStandardStream(path)) {
        console.out(bytes);
        return;
    }
    removeStaleTemporaryFiles(path);
    saveFileBytes(path, bytes, tailFor(form));
}

InPlaceTail tailFor(SettingsForm form) {
    return form == SettingsForm::Profile ? InPlaceTail::Blanks : InPlaceTail::Cut;
}

} // namespace cli
