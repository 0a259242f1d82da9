// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A fleet's sheet: a spreadsheet saved as CSV, one vessel a row, its header
// naming the columns. Read as spreadsheet programs write it (UTF-8 with or
// without a byte-order mark, UTF-16 with one, 8-bit text in a code page the
// user names; comma, semicolon or tab; quoted cells; LF, CRLF or CR) and kept in
// that form, so that a sheet read and written back is the same file. The
// rules of its cells speak of the sheet: the line, the column, the cell's
// value, what is wrong and what to do.

#include "config_image.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <vector>

// The encodings a sheet is read in. UTF-8 and UTF-16 (with its mark) are
// told from the bytes; an 8-bit code page only the user can name.
enum class SheetEncoding { Utf8, Utf16LE, Utf16BE, Windows1252, Latin1 };

// The encoding an --encoding value names, in any case: "utf-8" (utf8),
// "windows-1252" (cp1252), "latin-1" (latin1, iso-8859-1). nullopt for
// any other.
std::optional<SheetEncoding> sheetEncodingNamed(const QString& name);
// Its name as sheetEncodingNamed takes it: "utf-8", "windows-1252"...
QString sheetEncodingName(SheetEncoding encoding);

// How a sheet was written, so that it is written back the same way.
struct SheetForm {
    SheetEncoding encoding = SheetEncoding::Utf8;
    bool byteOrderMark = false;
    bool repeatedByteOrderMark = false; // a second mark right after the first
    QChar delimiter = QLatin1Char(',');
    QString lineEnd = QStringLiteral("\n"); // the first one: "\n", "\r\n" or "\r"
    bool endsWithLineEnd = true;            // the last row is followed by one
};

// One row: its cells (unquoted; unquoted cells without their outer blanks)
// and the line of the file it starts on, from 1.
struct SheetRow {
    QStringList cells;
    int line = 0;
    // Which cells the file had in quotes, so that they are written back so
    // (a spreadsheet may quote every text cell); a cell beyond the list is
    // quoted only where it must be.
    QList<bool> quoted;
    // Each cell's text as the file had it (inside its quotes; an unquoted
    // one with its blanks and any formula quote): a cell whose value is
    // still what was read is written back so, to the character. A cell
    // beyond the list is new.
    QStringList read;
    // A row whose quote was still open at the end of its line (parseCsv
    // with CsvRows::TornKept): a line cut off.
    bool torn = false;
};

// A sheet as read: its rows, the header first, blank rows kept where they
// are.
struct Sheet {
    QString name; // what messages call it: the file's path, or "standard input"
    SheetForm form;
    std::vector<SheetRow> rows;
};

// A sheet that cannot be read or used: where (the sheet, its line, 0 when
// none, and the column's heading, empty when none) and the problem. what()
// says all of it: "sheet.csv, line 4, column "channel.7": ...".
class SheetError : public std::runtime_error {
public:
    SheetError(const QString& sheet, int line, const QString& column, const QString& problem);
    QString sheet;
    int line;
    QString column;
    QString problem;
};

// 8-bit text read without a code page named: the problem says the line of
// its first byte that is not UTF-8, and both remedies (--encoding, or saving
// as UTF-8); a face without that option may give its own words.
class SheetEncodingError : public SheetError {
public:
    using SheetError::SheetError;
};

// "sheet.csv, line 4, column "channel.7"": how every message names a place.
QString sheetPlace(const QString& sheet, int line, const QString& column = {});

// Reads bytes as a sheet. Without encoding, text with a UTF-16 byte-order
// mark is UTF-16 and any other must be UTF-8: 8-bit text is refused with
// the line of its first byte that is not UTF-8 and both remedies. With
// encoding, text that is not UTF-8 is read in that code page (a byte-order
// mark still decides first; plain ASCII keeps the code page named as its
// form, for writing it back). The delimiter is the one of comma, semicolon and tab the
// header holds most of, outside quotes. Throws SheetError.
Sheet parseSheet(const QByteArray& bytes, const QString& name,
                 std::optional<SheetEncoding> encoding = std::nullopt);

// How rows are told when a quote is open at a line's end.
enum class CsvRows {
    Spanning, // the cell goes on to the next line; a quote never closed is an error
    TornKept, // the row ends there, marked torn: a record that only grows,
              // whose last line a cut may have left torn
};

// Reads bytes as CSV by the same rules as a sheet (its encodings,
// delimiters, quotes, line ends and formula quote), whatever their size:
// for every CSV file the programs read (a sheet, a send log), each read
// within its own bound. Throws SheetError.
Sheet parseCsv(const QByteArray& bytes, const QString& name,
               std::optional<SheetEncoding> encoding = std::nullopt,
               CsvRows rows = CsvRows::Spanning);

// The sheet at path, read by readOrdinaryFile (a plain file or standard
// input, at most NamedFileSizeLimit bytes; a pipe or a device named as the
// sheet is refused unread), then parsed. Throws FileError for a file that
// cannot be read, SheetError for its content.
Sheet readSheetFile(const QString& path, std::optional<SheetEncoding> encoding = std::nullopt);

// Refuses bytes read from standard input, or anywhere, beyond the size a
// sheet may have. Throws SheetError.
void checkSheetSize(const QByteArray& bytes, const QString& name);

// The sheet's bytes in its form: its encoding and byte-order marks, its
// delimiter and line ends. A cell whose value is still what was read is
// written as it was read (SheetRow::read); any other is written with the
// formula quote where a spreadsheet would run it (formulaShielded), quoted
// when it was (SheetRow::quoted) or when it holds the delimiter, a quote, a
// line end or outer blanks. Throws SheetError for a character the 8-bit
// code page has no byte for.
QByteArray sheetBytes(const Sheet& sheet);

// The word a cell holds to unset an identity or a frequency of the base.
inline constexpr const char* SheetUnsetWord = "unset";

// What a column of the header is for.
struct SheetColumn {
    enum class Role {
        Name,    // the vessel, and its profile's file name
        Notes,   // the profile's notes
        Field,   // a key of a profile: key
        Ignored, // a heading that is no key (named in SheetHeader::ignored),
                 // or an empty one after the last column
    };
    Role role = Role::Ignored;
    QString key;     // the heading in lower case
    QString heading; // as the sheet has it
};

struct SheetHeader {
    std::vector<SheetColumn> columns; // one a heading, in the sheet's order
    int nameColumn = -1;
    QStringList ignored; // the headings that are no key, as written
};

// The columns of the sheet's header. A heading twice, one a typing error
// away from a key (nearest key named), a heading left empty between columns,
// no "name" column and an empty sheet are refused. Throws SheetError.
SheetHeader readSheetHeader(const Sheet& sheet);

// True when every cell of the row is empty: such a row makes no vessel.
bool isBlankRow(const SheetRow& row);

// Checks a cell's value for the column's key ("name", "notes" or a key of
// a profile) by the sheet's rules: a name must make a file name on every
// system; an identity is nine digits, a frequency six; "unset" unsets an
// identity or a frequency; a number a spreadsheet rewrote (2.11E+08,
// 211234560.0, lost leading zeros) is named as such. An empty cell passes
// (it takes the base's value). The problem is in the sheet's words, with
// what to do, without the place: nothing when the value passes.
std::optional<QString> sheetCellProblem(const QString& key, const QString& value);

// Writes a cell's value for a key of a profile into image, as the vessel's
// profile gets it; the problem otherwise (sheetCellProblem's), image
// untouched. An empty value leaves the image as it is.
std::optional<QString> applySheetCell(TConfigImage& image, const QString& key,
                                      const QString& value);
