// SPDX-License-Identifier: GPL-3.0-or-later
#include "csv_text.h"

namespace {
// What a spreadsheet may take for the start of a formula, when a file is
// read back.
bool mayStartAFormula(const QString& text) {
    if (text.isEmpty())
        return false;
    switch (text.front().unicode()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
        return true;
    default:
        return false;
    }
}

// What a spreadsheet would run as a formula: "=", "@", a tab or a carriage
// return first, or "+" or "-" before anything but digits and blanks (a
// telephone number such as "+47 900 12 345", or "-5", is kept as text).
bool startsAFormula(const QString& text) {
    if (!mayStartAFormula(text))
        return false;
    if (text.front() != QLatin1Char('+') && text.front() != QLatin1Char('-'))
        return true;
    for (qsizetype i = 1; i < text.size(); ++i)
        if ((text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9')) &&
            text[i] != QLatin1Char(' '))
            return true;
    return false;
}

// Text after its leading single quotes.
qsizetype afterQuotes(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char('\''))
        ++i;
    return i;
}

// Text that needs the single quote in front: a formula's start, or single
// quotes before what may start one, so that reading back takes off exactly
// the one added.
bool needsShield(const QString& text) {
    const qsizetype quotes = afterQuotes(text);
    return quotes == 0 ? startsAFormula(text) : mayStartAFormula(text.mid(quotes));
}

// A cell that begins with the single quote a writer puts before what may
// start a formula: the quote is taken off when read.
bool isShielded(const QString& cell) {
    return cell.startsWith(QLatin1Char('\'')) && mayStartAFormula(cell.mid(afterQuotes(cell)));
}
} // namespace

QString formulaShielded(const QString& text) {
    return needsShield(text) ? QLatin1Char('\'') + text : text;
}

QString formulaUnshielded(const QString& cell) {
    return isShielded(cell) ? cell.mid(1) : cell;
}

QString csvCell(const QString& text) {
    QString cell = formulaShielded(text);
    if (!cell.contains(QLatin1Char(',')) && !cell.contains(QLatin1Char('"')) &&
        !cell.contains(QLatin1Char('\n')) && !cell.contains(QLatin1Char('\r')))
        return cell;
    cell.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + cell + QLatin1Char('"');
}
