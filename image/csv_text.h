// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The cells of the CSV files the programs write, and reading them back.

#include <QString>

// One cell as the programs write it: quoted when it holds a comma, a quote
// or a line end (quotes doubled). A cell a spreadsheet would run as a
// formula (one that begins with =, @, a tab or a carriage return, or with +
// or - before anything but digits and blanks), and one of single quotes
// before what may start one, is written behind one more single quote, so
// that it shows as text and is never run, and the quote reads back off.
// (CSV text is read by parseCsv, in core/.)
QString csvCell(const QString& text);

// The text of a cell with the same defence and no CSV quoting, for a CSV
// that is written in a form of its own (a sheet keeps its delimiter).
QString formulaShielded(const QString& text);
// The text formulaShielded made, back: a single quote in front of what
// would start a formula is taken off; any other text, such as a sheet's own
// "'tis", stays as it is.
QString formulaUnshielded(const QString& cell);
