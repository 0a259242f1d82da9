// SPDX-License-Identifier: GPL-3.0-or-later
#include "fleet_sheet.h"

#include "csv_text.h"

#include "field_rules.h"
#include "file_error.h"
#include "profile_fields.h"
#include "settings_file.h"
#include "strict_json.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <array>

namespace {
// The marks are matched against the sheet's first bytes. None is the beginning of another, so
// sheetText may try them in any order.
const QByteArray Utf8Bom("\xEF\xBB\xBF");
const QByteArray Utf16LeBom("\xFF\xFE");
const QByteArray Utf16BeBom("\xFE\xFF");

// Windows-1252 from 0x80 to 0x9F; the five bytes it leaves free stand for
// the control characters of the same number, as Windows reads them.
constexpr std::array<char16_t, 32> Windows1252High{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Each byte becomes exactly one QChar, so this cannot fail. 0x80 becomes U+20AC in Windows-1252
// but U+0080 in Latin-1; from 0xA0 up both code pages give the character of the byte's own number.
QString decode8Bit(const QByteArray& bytes, SheetEncoding encoding) {
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        if (encoding == SheetEncoding::Windows1252 && b >= 0x80 && b < 0xA0)
            text += QChar(Windows1252High[b - 0x80]);
        else
            text += QChar(b);
    }
    return text;
}

// The byte for c in the code page, or nothing.
std::optional<char> encode8Bit(QChar c, SheetEncoding encoding) {
    const char16_t u = c.unicode();
    if (encoding == SheetEncoding::Windows1252) {
        // The table is searched backwards: U+20AC stands at index 0 and gives byte 0x80. This
        // comes before the refusal below, because the five control characters that are in the
        // table, such as U+0081, do have a byte.
        for (std::size_t i = 0; i < Windows1252High.size(); ++i)
            if (Windows1252High[i] == u)
                return static_cast<char>(0x80 + i);
        // The other characters from U+0080 to U+009F have no byte here. Written by number, U+0080
        // would become 0x80 and be read back as U+20AC.
        if (u >= 0x80 && u < 0xA0)
            return std::nullopt;
    }
    if (u < 0x100)
        return static_cast<char>(u);
    return std::nullopt;
}

// Where the first byte stands that is no part of a well-formed UTF-8
// character; -1 when all are.
qsizetype firstNonUtf8Byte(const QByteArray& bytes) {
    // char may be signed, and then a byte of 0x80 or more would compare as negative and pass for
    // ASCII.
    const auto at = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    // i stands at the first byte of a character at each turn, and that is the offset returned,
    // even when a later byte is the wrong one: the bytes 41 C3 28 give 1, not 2.
    for (qsizetype i = 0; i < bytes.size();) {
        const unsigned char b = at(i);
        int length = 0;
        // Only the second byte's range depends on the first; the third and fourth are held to 0x80
        // to 0xBF. So E0 80 80 fails at its second byte, while E0 A0 80 is well formed.
        unsigned char low = 0x80, high = 0xBF; // the second byte's range
        if (b < 0x80)
            length = 1;
        else if (b >= 0xC2 && b <= 0xDF)
            length = 2;
        else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            if (b == 0xE0)
                low = 0xA0; // no overlong form
            if (b == 0xED)
                high = 0x9F; // no surrogate
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            if (b == 0xF0)
                low = 0x90;
            if (b == 0xF4)
                high = 0x8F; // nothing beyond U+10FFFF
        } else
            return i;
        for (int k = 1; k < length; ++k) {
            // A character cut off by the end of the bytes counts as bad from its first byte.
            if (i + k >= bytes.size())
                return i;
            const unsigned char next = at(i + k);
            if (k == 1 ? (next < low || next > high) : (next < 0x80 || next > 0xBF))
                return i;
        }
        i += length;
    }
    return -1;
}

// "at offset 1234 of the file": how a message points into bytes that do
// not decode, counted in bytes from the file's first, which is 0.
QString atOffset(qsizetype offset) {
    return QStringLiteral("at offset %1 of the file").arg(offset);
}

// UTF-16 after its byte-order mark, refused with the offset of the first
// code unit that does not decode: an odd last byte (a file cut off, or one
// that is no UTF-16) or a surrogate without its pair.
QString utf16Text(const QByteArray& bytes, QStringConverter::Encoding from, const QString& name) {
    const auto refuse = [&](qsizetype offset, const QString& what) {
        return SheetError(name, 0, {},
                          QStringLiteral("it begins as UTF-16 text but is not valid UTF-16 "
                                         "(%1 %2): save the sheet again, as \"CSV UTF-8\"")
                              .arg(what, atOffset(offset)));
    };
    // This has to come first: unit() reads two bytes, and with an even size the second is there
    // for each offset the loop uses.
    if (bytes.size() % 2 != 0)
        throw refuse(bytes.size() - 1, QStringLiteral("an odd last byte"));
    const bool little = from == QStringConverter::Utf16LE;
    // Puts two bytes together in the file's order: 41 00 in little-endian and 00 41 in big-endian
    // are both U+0041.
    const auto unit = [&](qsizetype at) {
        const auto first = static_cast<unsigned char>(bytes[at]);
        const auto second = static_cast<unsigned char>(bytes[at + 1]);
        return static_cast<char16_t>(little ? first | second << 8 : first << 8 | second);
    };
    // Begins behind the two bytes of the mark and counts in bytes, so that at can go into the
    // message as it is.
    for (qsizetype at = 2; at < bytes.size(); at += 2) {
        const QChar c(unit(at));
        // A high surrogate followed by a low one is a whole character, and both units are stepped
        // over. Otherwise the low one would be met alone on the next turn and refused.
        if (c.isHighSurrogate() && at + 2 < bytes.size() && QChar(unit(at + 2)).isLowSurrogate())
            at += 2;
        else if (c.isSurrogate())
            throw refuse(at, QStringLiteral("a lone surrogate U+%1")
                                 .arg(QString::number(c.unicode(), 16).toUpper()));
    }
    // The first mark is cut off by mid(2). ConvertInitialBom keeps a second one in the text as
    // U+FEFF, where sheetText looks for it; without the flag the decoder would swallow it and the
    // form would not know of it.
    QStringDecoder decoder(from, QStringDecoder::Flag::Stateless |
                                     QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder.decode(bytes.mid(2));
    if (decoder.hasError())
        throw refuse(2, QStringLiteral("text that does not decode"));
    return text;
}

// The text of the sheet's bytes, and the encoding and mark it came in. A
// second byte-order mark right after the first (as some converters write
// UTF-16) is kept in the form, not in the text.
QString sheetText(const QByteArray& bytes, const QString& name,
                  std::optional<SheetEncoding> encoding, SheetForm& form) {
    const auto utf16 = [&](QStringConverter::Encoding from, SheetEncoding kept) {
        form.encoding = kept;
        form.byteOrderMark = true;
        QString text = utf16Text(bytes, from, name);
        // Only one repeated mark is taken out. Left in, it would become part of the first heading.
        if (text.startsWith(QChar(0xFEFF))) {
            form.repeatedByteOrderMark = true;
            text.remove(0, 1);
        }
        return text;
    };
    if (bytes.startsWith(Utf16LeBom))
        return utf16(QStringConverter::Utf16LE, SheetEncoding::Utf16LE);
    if (bytes.startsWith(Utf16BeBom))
        return utf16(QStringConverter::Utf16BE, SheetEncoding::Utf16BE);
    if (bytes.startsWith(Utf8Bom)) {
        form.byteOrderMark = true;
        form.encoding = SheetEncoding::Utf8;
        // No return here, unlike for UTF-16: a marked UTF-8 sheet still goes through the byte
        // check below.
        if (bytes.mid(Utf8Bom.size()).startsWith(Utf8Bom))
            form.repeatedByteOrderMark = true;
    }
    // One mark skips 3 bytes, a repeated one 6, none 0. The number is added again to the offset in
    // the error, which counts from the file's first byte.
    const qsizetype skipped =
        (form.byteOrderMark ? Utf8Bom.size() : 0) * (form.repeatedByteOrderMark ? 2 : 1);
    const QByteArray body = bytes.mid(skipped);
    const qsizetype bad = firstNonUtf8Byte(body);
    if (bad < 0) {
        // Plain ASCII is the same in every code page: the one named is kept
        // for writing the sheet back.
        const bool ascii = std::all_of(body.begin(), body.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        // Bytes that are well-formed UTF-8 and not plain ASCII are taken as UTF-8 even when a code
        // page was named, and so is a sheet with a mark.
        form.encoding = ascii && encoding && !form.byteOrderMark ? *encoding : SheetEncoding::Utf8;
        return QString::fromUtf8(body);
    }
    // The code page is used only after the UTF-8 check has failed, and never for a sheet with a
    // UTF-8 mark. With no mark nothing was skipped, so the whole of bytes is the text.
    if (encoding && *encoding != SheetEncoding::Utf8 && !form.byteOrderMark) {
        form.encoding = *encoding;
        return decode8Bit(bytes, *encoding);
    }
    const int line = 1 + static_cast<int>(body.left(bad).count('\n'));
    throw SheetEncodingError(
        name, line, {},
        QStringLiteral("the sheet is not UTF-8 text (the byte 0x%1 %2, on this line, is not "
                       "UTF-8): a spreadsheet saved it in an 8-bit code page. Name the code "
                       "page with --encoding windows-1252 (or latin-1), or save the sheet as "
                       "UTF-8: in Excel as \"CSV UTF-8\", in LibreOffice with the filter "
                       "options 44,34,76")
            .arg(QStringLiteral("%1")
                     .arg(static_cast<unsigned char>(body[bad]), 2, 16, QLatin1Char('0'))
                     .toUpper(),
                 atOffset(skipped + bad)));
}

// The line end of the text: the first one outside quotes, LF, CRLF or a
// lone CR (old Mac sheets); LF when there is none.
QString lineEndOf(const QString& text) {
    // A doubled quote flips this twice and leaves it as it was, so a line end inside a quoted
    // heading is passed over and the search goes on to the one that ends the row.
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == QLatin1Char('\n'))
            return QStringLiteral("\n");
        else if (c == QLatin1Char('\r'))
            return i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')
                       ? QStringLiteral("\r\n")
                       : QStringLiteral("\r");
    }
    return QStringLiteral("\n");
}

// The delimiter the header holds most of, outside quotes: comma, then
// semicolon (what spreadsheets write where the comma is the decimal mark),
// then tab on a tie.
QChar delimiterOf(const QString& text) {
    // Only the first line outside quotes is counted. "name;mmsi;notes" has two semicolons and no
    // comma, so the semicolon is taken; a header of one column has none of the three, and the tie
    // gives a comma.
    int commas = 0, semicolons = 0, tabs = 0;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            break;
        else if (c == QLatin1Char(','))
            ++commas;
        else if (c == QLatin1Char(';'))
            ++semicolons;
        else if (c == QLatin1Char('\t'))
            ++tabs;
    }
    if (commas >= semicolons && commas >= tabs)
        return QLatin1Char(',');
    return semicolons >= tabs ? QLatin1Char(';') : QLatin1Char('\t');
}

// An unquoted cell without its outer blanks; a tab delimits, so it is no
// blank to trim.
QString trimmedCell(const QString& s, QChar delimiter) {
    if (delimiter != QLatin1Char('\t'))
        return s.trimmed();
    qsizetype from = 0, to = s.size();
    // A cell of blanks alone moves from up to to, and the result is empty; the second loop then
    // has nothing left to do.
    while (from < to && s.at(from).isSpace() && s.at(from) != QLatin1Char('\t'))
        ++from;
    while (to > from && s.at(to - 1).isSpace() && s.at(to - 1) != QLatin1Char('\t'))
        --to;
    return s.mid(from, to - from);
}

// The value of a cell as the file has it (SheetRow::read).
QString cellValue(const QString& read, bool quoted, QChar delimiter) {
    // Reading and writing share this, so sheetBytes can tell an untouched cell by working out its
    // value again. Blanks within quotes belong to the value: a quoted \" x \" keeps them, an
    // unquoted one becomes x.
    return formulaUnshielded(quoted ? read : trimmedCell(read, delimiter));
}

// Rows as spreadsheets write them: quoted cells with delimiters, doubled
// quotes and line ends inside; LF, CRLF or CR line ends (lineEnd). With
// tornRows, a row whose quote is still open at its line's end is a row of
// its own, marked torn, instead of an error.
std::vector<SheetRow> rowsOf(const QString& text, QChar delimiter, const QString& lineEnd,
                             const QString& sheet, bool tornRows) {
    std::vector<SheetRow> rows;
    // A row carries the line it begins on, while the counter below runs on through line ends
    // inside quoted cells.
    SheetRow row{{}, 1, {}, {}, false};
    QString cell;
    bool quoted = false;    // inside quotes
    bool wasQuoted = false; // the cell began with a quote
    int line = 1;
    // For CRLF the row ends at the LF, and the CR before it is taken off the cell or passed over
    // as a blank.
    const QChar ending = lineEnd == QLatin1String("\r") ? QLatin1Char('\r') : QLatin1Char('\n');
    // The three lists grow together, so one index gives a cell's value, its text as read and
    // whether it was quoted. sheetBytes relies on that.
    const auto endCell = [&] {
        row.cells << cellValue(cell, wasQuoted, delimiter);
        row.read << cell;
        row.quoted << wasQuoted;
        cell.clear();
        wasQuoted = false;
    };
    const auto endRow = [&] {
        endCell();
        rows.push_back(row);
        // The new row takes its number from line, so line must be counted up before endRow is
        // called.
        row = SheetRow{{}, line, {}, {}, false};
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // Two quotes inside a quoted cell stand for one, and the second is skipped so that
                // it does not close the cell.
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    cell += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else if (c == ending && tornRows) {
                if (cell.endsWith(QLatin1Char('\r')))
                    cell.chop(1);
                // Set before endRow, which copies the row into the list and begins a new one that
                // is not torn.
                row.torn = true;
                quoted = false;
                ++line;
                endRow();
            } else {
                // A line end inside quotes is part of the cell, but the count goes on so that
                // later messages name the right line.
                if (c == ending)
                    ++line;
                cell += c;
            }
        } else if (c == QLatin1Char('"') && trimmedCell(cell, delimiter).isEmpty() && !wasQuoted) {
            // A quote opens a cell only at its beginning; blanks before it are dropped. Further on
            // in an unquoted cell it is an ordinary character, so 12\" stays as it is. The
            // wasQuoted test keeps a second quoted piece after an empty one from starting the cell
            // anew.
            quoted = wasQuoted = true;
            cell.clear();
        } else if (c == delimiter) {
            endCell();
        } else if (c == ending) {
            // A CR left at the end of a quoted cell was inside the quotes and belongs to the
            // value, so only an unquoted cell loses it.
            if (!wasQuoted && cell.endsWith(QLatin1Char('\r')))
                cell.chop(1);
            ++line;
            endRow();
        } else if (wasQuoted) {
            // After a quoted cell's closing quote only blanks may follow.
            if (!c.isSpace())
                throw SheetError(sheet, line, QString(),
                                 QStringLiteral("text after a quoted cell's closing quote: "
                                                "a quote inside a cell is written twice (\"\")"));
        } else {
            cell += c;
        }
    }
    // The error names the line the row began on, since an open quote swallows the lines after it
    // and the last line would say little.
    if (quoted && !tornRows)
        throw SheetError(sheet, row.line, QString(),
                         QStringLiteral("a quote is not closed: a quote inside a cell is "
                                        "written twice (\"\")"));
    row.torn = quoted;
    // Text that ends in a line end leaves nothing over and gets no extra row. Without one, \"a,\"
    // still gives two cells, the second empty, and a lone pair of quotes gives a row with one
    // empty cell.
    if (!cell.isEmpty() || !row.cells.isEmpty() || wasQuoted)
        endRow();
    return rows;
}

// Only 0 to 9 count, not the digits of other scripts, and an empty text is not a number.
bool allDigits(const QString& text) {
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return !text.isEmpty();
}

// A number as a spreadsheet writes one it took for a number: in scientific
// notation (2.11E+08, 2,11E+08) or with decimals (211234560.0).
bool rewrittenNumber(const QString& value) {
    // Two forms: an exponent, or decimals that are all zeros. 211234560.5 fits neither, and gets
    // the general message of its field instead.
    static const QRegularExpression form(
        QStringLiteral("^[0-9]+([.,][0-9]*)?[eE][+-]?[0-9]+$|^[0-9]+[.,]0+$"));
    return form.match(value).hasMatch();
}

const QString EmptyOrUnset =
    QStringLiteral("leave the cell empty for the base's value, or write \"unset\" for none");

// The order picks the most useful message: 2.11E+08 is told of the shortened number, 2345678 that
// it has 7 digits, and only what fits neither case gets the general rule.
std::optional<QString> identityCellProblem(const QString& value) {
    if (rewrittenNumber(value))
        return QStringLiteral("the spreadsheet shortened a number: format the column as text "
                              "and type the nine digits again");
    if (allDigits(value) && value.size() < 9)
        return QStringLiteral("an identity has nine digits, this %1: type all nine (a "
                              "spreadsheet drops the zeros a number begins with: format the "
                              "column as text first)")
            .arg(value.size());
    if (!allDigits(value) || value.size() != 9)
        return QStringLiteral("an identity is nine digits: type them, or %1").arg(EmptyOrUnset);
    return std::nullopt;
}

std::optional<QString> frequencyCellProblem(const QString& value) {
    if (rewrittenNumber(value))
        return QStringLiteral("the spreadsheet rewrote a number: format the column as text and "
                              "type the six digits of the frequency again");
    // With exactly six digits ensured here, toInt below can neither fail nor overflow.
    if (!allDigits(value) || value.size() != 6)
        return QStringLiteral("a frequency is six digits in kHz, from %1 to %2: type them, or %3")
            .arg(LowestFreq)
            .arg(HighestFreq)
            .arg(EmptyOrUnset);
    const int khz = value.toInt();
    if (khz < LowestFreq || khz > HighestFreq)
        return QStringLiteral("a private channel's frequency is from %1 to %2 kHz")
            .arg(LowestFreq)
            .arg(HighestFreq);
    if (khz % FreqStep != 0) {
        // The remainder leads down to the step below. If the step were 25, 156810 would leave 10
        // and give 156800 and 156825.
        const int below = khz - khz % FreqStep;
        return QStringLiteral("a frequency is a step of %1 kHz: %2 or %3, for example")
            .arg(FreqStep)
            .arg(below)
            .arg(below + FreqStep);
    }
    return std::nullopt;
}

// A character that makes a name look like another: one that shows as
// nothing or as something else (a format character such as U+200B or
// U+202E, a control character, a byte-order mark), the mark a decoder
// leaves for bytes it could not read (U+FFFD), or half of a surrogate pair.
// What it is, with its code point, for the message; nothing when the name
// holds none.
std::optional<QString> deceivingCharacter(const QString& name) {
    // The first such character decides the message. Pairs of surrogates are looked at as one
    // character, everything else one unit at a time.
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        // At least four digits, padded with zeros, so 0x1F is shown as U+001F.
        const auto codePoint = [](char32_t u) {
            return QStringLiteral("U+%1")
                .arg(static_cast<uint>(u), 4, 16, QLatin1Char('0'))
                .toUpper();
        };
        // This must come before the test for a lone surrogate, which would otherwise refuse each
        // character beyond U+FFFF.
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            const char32_t u = QChar::surrogateToUcs4(c, name.at(i + 1));
            ++i;
            if (QChar::category(u) == QChar::Other_Format)
                return QStringLiteral("%1, a character that does not show").arg(codePoint(u));
            continue;
        }
        if (c.isSurrogate())
            return QStringLiteral("%1, half of a character (a lone surrogate)")
                .arg(codePoint(c.unicode()));
        // U+FFFD is a symbol by its category, so the category tests below would let it through.
        if (c == QChar::ReplacementCharacter)
            return QStringLiteral("U+FFFD, the mark left where text could not be read: the sheet "
                                  "was saved in another encoding, or damaged");
        // U+FEFF is a format character too: asked after the category tests, it would get the
        // general message and not the one that tells where it comes from.
        if (c == QChar::ByteOrderMark)
            return QStringLiteral("U+FEFF, a byte-order mark, which does not show: a sheet "
                                  "pasted together from other files holds one where each began");
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("%1, a control character").arg(codePoint(c.unicode()));
        if (c.category() == QChar::Other_Format)
            return QStringLiteral("%1, a character that does not show").arg(codePoint(c.unicode()));
    }
    return std::nullopt;
}

// Why a vessel's name cannot be its profile's file name, on any system.
std::optional<QString> badFileName(const QString& name) {
    if (name.isEmpty())
        return QStringLiteral("a vessel needs a name");
    // Comes before the patterns, so that a control character is named by its code point.
    if (const std::optional<QString> deceiving = deceivingCharacter(name))
        return QStringLiteral("the name holds %1; such a name would look like another as a "
                              "file name: delete the character, or type the name again")
            .arg(*deceiving);
    static const QRegularExpression forbidden(QStringLiteral("[/\\\\<>:\"|?*\\x00-\\x1f\\x7f]"));
    // Without the question mark, this tells whether anything else visible is forbidden. \"S?owik\"
    // gets the hint about the code page, while \"a/b?\" gets the general message.
    static const QRegularExpression forbiddenButQuestion(QStringLiteral("[/\\\\<>:\"|*]"));
    // A code page without a letter of the name saved "?" in its place.
    if (name.contains(QLatin1Char('?')) && !forbiddenButQuestion.match(name).hasMatch())
        return QStringLiteral("a name cannot hold \"?\", since it is the profile's file name. "
                              "Where the name had a letter such as \u0141, \u017A or \u03A9 there, "
                              "the sheet was saved in a code page that lacks these letters: save "
                              "it again as \"CSV UTF-8\" (in LibreOffice: Unicode (UTF-8)), and "
                              "the letters stay");
    if (forbidden.match(name).hasMatch())
        return QStringLiteral("a name cannot hold / \\ < > : \" | ? * or control characters, "
                              "since it is the profile's file name");
    if (name == QLatin1String(".") || name == QLatin1String("..") ||
        name.startsWith(QLatin1Char('.')))
        return QStringLiteral("a name cannot begin with \".\", since it is the profile's file "
                              "name");
    if (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        return QStringLiteral("a name cannot end in \".\" or a blank, since it is the "
                              "profile's file name");
    // A reserved word stays reserved with an extension: \"con\", \"CON.old\" and \"com1\" match,
    // \"console\" does not.
    static const QRegularExpression reserved(
        QStringLiteral("^(con|prn|aux|nul|com[0-9]|lpt[0-9])(\\..*)?$"),
        QRegularExpression::CaseInsensitiveOption);
    if (reserved.match(name).hasMatch())
        return QStringLiteral("\"%1\" is a name Windows keeps for a device and cannot be a "
                              "file name")
            .arg(name);
    return std::nullopt;
}

bool isLabelKey(const QString& key) {
    return key == QLatin1String("name") || key == QLatin1String("notes");
}

// The candidates for the \"did you mean\" suggestion: the two label columns and each profile
// field's key.
QStringList columnKeys() {
    QStringList keys{QStringLiteral("name"), QStringLiteral("notes")};
    for (const ProfileField& field : profileFields())
        keys << field.key;
    return keys;
}
} // namespace

// what() is the whole message in one piece, place and problem, as UTF-8. The parts are kept beside
// it, so a caller can use them without taking the text apart.
SheetError::SheetError(const QString& sheet, int line, const QString& column,
                       const QString& problem)
    : std::runtime_error(
          (sheetPlace(sheet, line, column) + QStringLiteral(": ") + problem).toStdString()),
      sheet(sheet), line(line), column(column), problem(problem) {}

// A line of 0 or an empty column is left out, so an error about the whole file shows the sheet's
// name alone.
QString sheetPlace(const QString& sheet, int line, const QString& column) {
    QString place = sheet;
    if (line > 0)
        place += QStringLiteral(", line %1").arg(line);
    if (!column.isEmpty())
        place += QStringLiteral(", column \"%1\"").arg(shownText(column));
    return place;
}

// Upper and lower case are the same. The UTF-16 encodings have no name here, since sheetText knows
// them by their marks; any other name gives nothing.
std::optional<SheetEncoding> sheetEncodingNamed(const QString& name) {
    const QString n = name.toLower();
    if (n == QLatin1String("utf-8") || n == QLatin1String("utf8"))
        return SheetEncoding::Utf8;
    if (n == QLatin1String("windows-1252") || n == QLatin1String("cp1252"))
        return SheetEncoding::Windows1252;
    if (n == QLatin1String("latin-1") || n == QLatin1String("latin1") ||
        n == QLatin1String("iso-8859-1"))
        return SheetEncoding::Latin1;
    return std::nullopt;
}

QString sheetEncodingName(SheetEncoding encoding) {
    switch (encoding) {
    case SheetEncoding::Utf8:
        return QStringLiteral("utf-8");
    case SheetEncoding::Utf16LE:
        return QStringLiteral("utf-16le");
    case SheetEncoding::Utf16BE:
        return QStringLiteral("utf-16be");
    case SheetEncoding::Windows1252:
        return QStringLiteral("windows-1252");
    case SheetEncoding::Latin1:
        // Latin-1 leaves the switch for the last return, which gives the function a value on each
        // path.
        break;
    }
    return QStringLiteral("latin-1");
}

void checkSheetSize(const QByteArray& bytes, const QString& name) {
    if (bytes.size() > NamedFileSizeLimit)
        throw SheetError(name, 0, {},
                         QStringLiteral("it is larger than 1 MiB, more than a sheet of any "
                                        "fleet"));
}

// The order matters: sheetText decodes the bytes and fills in the encoding, the delimiter and line
// end are found in the decoded text, and rowsOf needs both. The size is not checked here but in
// parseSheet.
Sheet parseCsv(const QByteArray& bytes, const QString& name, std::optional<SheetEncoding> encoding,
               CsvRows rows) {
    Sheet sheet;
    sheet.name = name;
    const QString text = sheetText(bytes, name, encoding, sheet.form);
    sheet.form.delimiter = delimiterOf(text);
    sheet.form.lineEnd = lineEndOf(text);
    // The last character of the line end is enough, as in rowsOf: LF for both LF and CRLF. An
    // empty text counts as ended.
    sheet.form.endsWithLineEnd = text.isEmpty() || text.endsWith(sheet.form.lineEnd.back());
    sheet.rows =
        rowsOf(text, sheet.form.delimiter, sheet.form.lineEnd, name, rows == CsvRows::TornKept);
    return sheet;
}

Sheet parseSheet(const QByteArray& bytes, const QString& name,
                 std::optional<SheetEncoding> encoding) {
    checkSheetSize(bytes, name);
    return parseCsv(bytes, name, encoding);
}

Sheet readSheetFile(const QString& path, std::optional<SheetEncoding> encoding) {
    // The path serves as the sheet's name, so messages show it.
    return parseSheet(readNamedFile(path, QStringLiteral("a sheet")), path, encoding);
}

QByteArray sheetBytes(const Sheet& sheet) {
    const SheetForm& form = sheet.form;
    QString text;
    // Only the second mark goes into the text here. The first is added at the end, with the
    // encoding.
    if (form.byteOrderMark && form.repeatedByteOrderMark)
        text += QChar(0xFEFF);
    const auto quotedText = [](const QString& cell) {
        return QLatin1Char('"') + QString(cell).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
               QLatin1Char('"');
    };
    for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
        QStringList cells;
        const SheetRow& row = sheet.rows[r];
        for (qsizetype c = 0; c < row.cells.size(); ++c) {
            // A cell that still holds what was read goes back as it was
            // read, to the character.
            if (c < row.read.size() &&
                cellValue(row.read[c], row.quoted.value(c), form.delimiter) == row.cells[c]) {
                // An unquoted cell read with blanks around it, such as \" 12 \", has the value 12;
                // as long as that is unchanged the blanks go back too, and an edit elsewhere
                // leaves this cell alone.
                cells << (row.quoted.value(c) ? quotedText(row.read[c]) : row.read[c]);
                continue;
            }
            // A cell a spreadsheet would take for a formula is written as
            // text, and read back as it was.
            const QString cell = formulaShielded(row.cells[c]);
            // Quotes are kept where the cell had them and added where reading would go wrong: a
            // delimiter or line end would split the cell, and outer blanks would be trimmed. The
            // test for empty guards front() and back(), which need a character.
            const bool quote =
                row.quoted.value(c) || cell.contains(form.delimiter) ||
                cell.contains(QLatin1Char('"')) || cell.contains(QLatin1Char('\n')) ||
                cell.contains(QLatin1Char('\r')) ||
                (!cell.isEmpty() && (cell.front().isSpace() || cell.back().isSpace()));
            cells << (quote ? quotedText(cell) : cell);
        }
        text += cells.join(form.delimiter);
        // The last row gets a line end only if the sheet had one.
        if (r + 1 < sheet.rows.size() || form.endsWithLineEnd)
            text += form.lineEnd;
    }
    switch (form.encoding) {
    case SheetEncoding::Utf8:
        return (form.byteOrderMark ? Utf8Bom : QByteArray()) + text.toUtf8();
    case SheetEncoding::Utf16LE:
    case SheetEncoding::Utf16BE: {
        // The marks are in the text: the encoder writes one of its own only
        // when the text has none.
        QStringEncoder encoder(form.encoding == SheetEncoding::Utf16LE ? QStringConverter::Utf16LE
                                                                       : QStringConverter::Utf16BE,
                               QStringConverter::Flag::Stateless);
        return encoder.encode(QChar(0xFEFF) + text);
    }
    case SheetEncoding::Windows1252:
    case SheetEncoding::Latin1:
        break;
    }
    QByteArray bytes;
    bytes.reserve(text.size());
    int line = 1;
    for (const QChar c : text) {
        // One QChar becomes one byte. A character without a byte stops the whole write, so no
        // sheet with a replaced letter is ever returned.
        const std::optional<char> byte = encode8Bit(c, form.encoding);
        if (!byte)
            throw SheetError(sheet.name, line, {},
                             QStringLiteral("\"%1\" has no byte in %2: save the sheet as UTF-8")
                                 .arg(c, sheetEncodingName(form.encoding)));
        // Counts the last character of the line end, so a CRLF adds one line and not two.
        if (c == form.lineEnd.back())
            ++line;
        bytes += *byte;
    }
    return bytes;
}

// A row without cells is blank as well. A quoted cell holding only spaces is not, since its blanks
// are part of its value.
bool isBlankRow(const SheetRow& row) {
    for (const QString& cell : row.cells)
        if (!cell.isEmpty())
            return false;
    return true;
}

SheetHeader readSheetHeader(const Sheet& sheet) {
    if (sheet.rows.empty() || isBlankRow(sheet.rows.front()))
        throw SheetError(sheet.name, 1, QString(),
                         QStringLiteral("the sheet is empty: its first line names the columns "
                                        "(name, mmsi, channel.7...)"));
    const SheetRow& row = sheet.rows.front();
    SheetHeader header;
    // Empty headings at the end are allowed, those in between are not: for \"name,mmsi,,\" last is
    // 1 and the two empty columns pass, while \"name,,mmsi\" is refused at its second column.
    qsizetype last = row.cells.size() - 1; // the last heading that is not empty
    while (last >= 0 && row.cells[last].trimmed().isEmpty())
        --last;
    const QStringList known = columnKeys();
    QStringList seen;
    for (qsizetype i = 0; i < row.cells.size(); ++i) {
        SheetColumn column;
        column.heading = row.cells[i];
        // The key is for comparing, the heading stays as typed for messages: \" MMSI \" gives the
        // key mmsi.
        column.key = column.heading.trimmed().toLower();
        if (column.key.isEmpty()) {
            if (i < last)
                throw SheetError(sheet.name, row.line, QString(),
                                 QStringLiteral("column %1 has no heading: name it, or delete "
                                                "the column")
                                     .arg(i + 1));
        } else if (isLabelKey(column.key) || findProfileField(column.key)) {
            // Keys are compared, not headings, so \"Name\" and \"name\" are the same column twice.
            if (seen.contains(column.key))
                throw SheetError(sheet.name, row.line, column.heading,
                                 QStringLiteral("the column is there twice"));
            seen << column.key;
            column.role = column.key == QLatin1String("name")    ? SheetColumn::Role::Name
                          : column.key == QLatin1String("notes") ? SheetColumn::Role::Notes
                                                                 : SheetColumn::Role::Field;
            if (column.role == SheetColumn::Role::Name)
                header.nameColumn = static_cast<int>(i);
        } else {
            // A heading a typing error away from a key is an error; one that
            // is no key at all (a column for the technician) is ignored.
            static const QRegularExpression numbered(QStringLiteral("^(channel|power)\\.[0-9]+$"));
            // Valid numbers were taken by the branch above, so a number that gets here has no
            // field. Asked before nearestKey, which might offer another channel's key for it.
            if (numbered.match(column.key).hasMatch())
                throw SheetError(sheet.name, row.line, column.heading,
                                 QStringLiteral("no such key: the channels are numbered 1 to %1")
                                     .arg(offs::EntryCount));
            if (const std::optional<QString> nearest = nearestKey(column.key, known))
                throw SheetError(sheet.name, row.line, column.heading,
                                 QStringLiteral("no such key (did you mean \"%1\"?): correct "
                                                "the heading")
                                     .arg(*nearest));
            header.ignored << column.heading;
        }
        // Ignored and empty columns are added too, so that a column's index is also the index of
        // its cell in a row.
        header.columns.push_back(column);
    }
    if (header.nameColumn < 0)
        throw SheetError(sheet.name, row.line, QString(),
                         QStringLiteral("the header has no \"name\" column: one column is the "
                                        "vessels' names, which are their profiles' file names"));
    return header;
}

// Tells what is wrong with one cell without changing any profile. An empty value passes for each
// key, name included, so a caller that needs a name has to look for it itself.
std::optional<QString> sheetCellProblem(const QString& key, const QString& value) {
    if (value.isEmpty() || key == QLatin1String("notes"))
        return std::nullopt;
    if (key == QLatin1String("name"))
        return badFileName(value);
    // The value is tried on a copy of the default image, by the same function that fills real
    // profiles, so check and use cannot disagree on the rules for a cell.
    TConfigImage probe = DefaultImage;
    return applySheetCell(probe, key, value);
}

std::optional<QString> applySheetCell(TConfigImage& image, const QString& key,
                                      const QString& value) {
    const ProfileField* field = findProfileField(key);
    // An empty cell of a known key changes nothing, and the image keeps the base's value. A key
    // that is no field goes to applyFieldValue, whose answer is passed on.
    if (!field || value.isEmpty())
        return field ? std::nullopt : applyFieldValue(image, key, value);
    // Only these two kinds know the word for none; for any other field it is a value like the
    // rest, and applyFieldValue judges it.
    const bool unsettable =
        field->kind == ProfileField::Kind::Identity || field->kind == ProfileField::Kind::Frequency;
    // Here the empty text is handed on to clear the field, which an empty cell does not do: that
    // one returned above.
    if (unsettable && value.compare(QLatin1String(SheetUnsetWord), Qt::CaseInsensitive) == 0)
        return applyFieldValue(image, key, QString());
    // These checks come before applyFieldValue, so a cell they refuse leaves the image untouched
    // and gets advice fitted to spreadsheets.
    std::optional<QString> problem;
    if (field->kind == ProfileField::Kind::Identity)
        problem = identityCellProblem(value);
    else if (field->kind == ProfileField::Kind::Frequency)
        problem = frequencyCellProblem(value);
    if (problem)
        return problem;
    if (const std::optional<QString> word = applyFieldValue(image, key, value))
        return *word + QStringLiteral(": correct the cell, or leave it empty for the base's value");
    return std::nullopt;
}
