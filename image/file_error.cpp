// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_error.h"

#include <QIODevice>

namespace {
// Builds the sentence that what() returns from the failed step, the path and the reason, while the
// exception also keeps the three parts for callers that need them separately.
QString describe(FileError::Step step, const QString& path, const QString& reason) {
    const char* verb = "open";
    switch (step) {
    case FileError::Step::Open:
        break;
    case FileError::Step::Read:
        verb = "read";
        break;
    case FileError::Step::Create:
        verb = "create";
        break;
    case FileError::Step::Write:
        verb = "write";
        break;
    }
    // One arg() call fills the three places in a single pass, so a path that itself contains "%3"
    // is shown as it is.
    return QStringLiteral("Cannot %1 file \"%2\". %3").arg(QLatin1String(verb), path, reason);
}
} // namespace

FileError::FileError(Step step, const QString& path, const QString& reason)
    : std::runtime_error(describe(step, path, reason).toStdString()), step(step), path(path),
      reason(reason) {}

FileError FileError::noSuchFile(const QString& path) {
    return FileError(Step::Open, path, QStringLiteral("There is no such file"));
}

QString FileError::systemReason(int error) {
    return qt_error_string(error);
}
