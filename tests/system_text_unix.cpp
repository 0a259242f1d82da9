// SPDX-License-Identifier: GPL-3.0-or-later
#include "system_text.h"

// Decodes bytes in the local encoding; line ends stay unchanged.
QString streamText(const QByteArray& bytes) {
    return QString::fromLocal8Bit(bytes);
}
