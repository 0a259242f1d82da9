// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_platform.h"

FileSizeLimitAsError::FileSizeLimitAsError() = default;
FileSizeLimitAsError::~FileSizeLimitAsError() = default;

bool writeFileInPlace(const QString&, const QByteArray&) {
    return false;
}

bool ownedByUser(const QFileInfo& file) {
    // Windows has no owner id that Qt reads cheaply; the removal itself is
    // refused for files the user may not touch.
    return file.isWritable();
}
