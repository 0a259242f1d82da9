// SPDX-License-Identifier: GPL-3.0-or-later
#include "sentences.h"

// Strips stops and blanks from each part's end before joining, so "Failed. ", "" and "Retry." give
// "Failed. Retry".
QString joinSentences(const QStringList& sentences) {
    QStringList parts;
    for (QString sentence : sentences) {
        while (sentence.endsWith(QLatin1Char('.')) || sentence.endsWith(QLatin1Char(' ')))
            sentence.chop(1);
        if (!sentence.isEmpty())
            parts << sentence;
    }
    return parts.join(QStringLiteral(". "));
}
