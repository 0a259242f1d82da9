// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The cells of the CSV files the programs write, and reading them back.

#include <QString>
#include <QStringList>

#include <vector>

// One cell as the programs write it: quoted when it holds a comma, a quote
// or a line end (quotes doubled). A cell a spreadsheet would take for a
// formula (one that begins with =, +, -, @, a tab or a carriage return) is
// written behind a single quote, so that it shows as text and is never
// run; a cell that begins with a single quote gets one more, so that the
// quote reads back off.
QString csvCell(const QString& text);

// A cell as csvCell wrote it: the single quote in front taken off again.
// (The CSV quoting is undone by csvRows.)
QString csvCellText(const QString& cell);

// The rows of CSV text as the programs write it: comma-separated, cells in
// double quotes where they need it, line ends LF or CRLF, a UTF-8
// byte-order mark in front ignored. A last row without its line end is a
// row all the same.
std::vector<QStringList> csvRows(const QString& text);
