// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The cells of the CSV files the programs write, and reading them back.

#include <QString>
#include <QStringList>

#include <vector>

// One cell as the programs write it: quoted when it holds a comma, a quote
// or a line end (quotes doubled). A cell a spreadsheet would take for a
// formula (one that begins with =, +, -, @, a tab or a carriage return,
// after any single quotes) is written behind one more single quote, so that
// it shows as text and is never run, and the quote reads back off.
QString csvCell(const QString& text);

// The text of a cell with the same defence and no CSV quoting, for a CSV
// that is written in a form of its own (a sheet keeps its delimiter).
QString formulaShielded(const QString& text);
// The text formulaShielded made, back: a single quote in front of what
// would start a formula is taken off; any other text, such as a sheet's own
// "'tis", stays as it is.
QString formulaUnshielded(const QString& cell);

// A cell as csvCell wrote it: the single quote it added taken off again.
// (The CSV quoting is undone by csvRows.)
QString csvCellText(const QString& cell);

// The rows of CSV text as the programs write it: comma-separated, cells in
// double quotes where they need it, line ends LF or CRLF, a UTF-8
// byte-order mark in front ignored. A last row without its line end is a
// row all the same.
std::vector<QStringList> csvRows(const QString& text);
