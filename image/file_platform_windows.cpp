// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_platform.h"

#include <cerrno>

FileSizeLimitAsError::FileSizeLimitAsError() = default;
FileSizeLimitAsError::~FileSizeLimitAsError() = default;

bool writeFileInPlace(const QString&, const QByteArray&, bool) {
    return false;
}

FileKind kindOfFile(const QString& path) {
    const QFileInfo file(path);
    if (!file.exists())
        return FileKind::Missing;
    if (file.isDir())
        return FileKind::Folder;
    return file.isFile() ? FileKind::Regular : FileKind::Other;
}

int writeAccessError(const QString& path) {
    return QFileInfo(path).isWritable() ? 0 : EACCES;
}

void keepOwnerAndMode(int, const QString&) {
    // A replaced file keeps its access list through the save's rename.
}

bool ownedByUser(const QFileInfo& file) {
    // Windows has no owner id that Qt reads cheaply; the removal itself is
    // refused for files the user may not touch.
    return file.isWritable();
}
