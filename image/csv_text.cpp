// SPDX-License-Identifier: GPL-3.0-or-later
#include "csv_text.h"

namespace {
// What a spreadsheet takes for the start of a formula.
bool startsAFormula(const QString& text) {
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

// Text that needs the single quote in front: a formula's start, or single
// quotes before one, so that reading back takes off exactly the one added.
bool needsShield(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char('\''))
        ++i;
    return startsAFormula(text.mid(i));
}
} // namespace

QString formulaShielded(const QString& text) {
    return needsShield(text) ? QLatin1Char('\'') + text : text;
}

QString formulaUnshielded(const QString& cell) {
    return cell.startsWith(QLatin1Char('\'')) && needsShield(cell.mid(1)) ? cell.mid(1) : cell;
}

QString csvCell(const QString& text) {
    QString cell = formulaShielded(text);
    if (!cell.contains(QLatin1Char(',')) && !cell.contains(QLatin1Char('"')) &&
        !cell.contains(QLatin1Char('\n')) && !cell.contains(QLatin1Char('\r')))
        return cell;
    cell.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + cell + QLatin1Char('"');
}

QString csvCellText(const QString& cell) {
    return formulaUnshielded(cell);
}

std::vector<QStringList> csvRows(const QString& text) {
    std::vector<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    bool rowHasContent = false;
    qsizetype i = text.startsWith(QChar(0xFEFF)) ? 1 : 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c != QLatin1Char('"'))
                cell += c;
            else if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"'))
                cell += text[++i];
            else
                quoted = false;
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted = true;
            rowHasContent = true;
        } else if (c == QLatin1Char(',')) {
            row << cell;
            cell.clear();
            rowHasContent = true;
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() &&
                   text[i + 1] == QLatin1Char('\n')) {
            continue; // the CR of a CRLF line end
        } else if (c == QLatin1Char('\n')) {
            row << cell;
            rows.push_back(row);
            row.clear();
            cell.clear();
            rowHasContent = false;
        } else {
            cell += c;
            rowHasContent = true;
        }
    }
    if (rowHasContent) {
        row << cell;
        rows.push_back(row);
    }
    return rows;
}
