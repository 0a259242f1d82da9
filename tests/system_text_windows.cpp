// SPDX-License-Identifier: GPL-3.0-or-later
#include "system_text.h"

QString streamText(const QByteArray& bytes) {
    // A pipe gets UTF-8 from the programs, as a file does.
    return QString::fromUtf8(bytes).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}
