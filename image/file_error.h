// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <stdexcept>

// A file that cannot be opened, read, created or written: which of these
// failed, the file, and the reason (the system's own words, or what is wrong
// with the content). what() joins them as
// "Cannot <step> file \"<path>\". <reason>".
class FileError : public std::runtime_error {
public:
    enum class Step { Open, Read, Create, Write };

    FileError(Step step, const QString& path, const QString& reason);
    // A file the user named that is not there.
    static FileError noSuchFile(const QString& path);
    // The system's reason for errno's value error.
    static QString systemReason(int error);

    Step step;
    QString path;
    QString reason;
};

// A file the user named whose content is no settings file (text that is no
// profile, an empty or oversized file, a device): unlike a file that could
// not be read, it must not be replaced by the defaults.
class SettingsContentError : public FileError {
public:
    using FileError::FileError;
};
