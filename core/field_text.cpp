// SPDX-License-Identifier: GPL-3.0-or-later
#include "field_text.h"

namespace {
// Converts between blanks held as spaces and shown as dashes: 12-4 at length 6 is padded and shown
// as --12-4.
constexpr QChar Blank = QLatin1Char(' ');
constexpr QChar BlankShown = QLatin1Char('-');
} // namespace

QString fieldPositions(const QString& text, int length) {
    QString kept = text.right(length);
    kept.replace(BlankShown, Blank);
    return kept.rightJustified(length, Blank);
}

QString shownPositions(const QString& positions) {
    return QString(positions).replace(Blank, BlankShown);
}
