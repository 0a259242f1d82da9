// SPDX-License-Identifier: GPL-3.0-or-later
// A fleet's sheet as spreadsheet programs write it: every form of CSV is a
// row of one table, read to the same cells and written back to the same
// bytes; then the header's columns and the cells' rules, in the sheet's
// words.

#include "fleet_sheet.h"

#include "profile_fields.h"
#include "test_files.h"

#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The cells of every row, a row a line, cells between | marks.
QString cellsOf(const Sheet& sheet) {
    // The number before each row is the line the row carries, not its place in the list, so a cell
    // that spans two lines shifts the numbers after it. Cells are joined unescaped: a line end
    // inside a cell shows as a line end here too.
    QStringList rows;
    for (const SheetRow& row : sheet.rows)
        rows << QString::number(row.line) + QLatin1Char(':') + row.cells.join(QLatin1Char('|'));
    return rows.join(QLatin1Char('\n'));
}

// The encoder puts the byte-order mark before the text, so offsets in the expected UTF-16 messages
// count two bytes of mark before the first character, and then two for each character used here.
QByteArray utf16(const QString& text, QStringConverter::Encoding encoding) {
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}
} // namespace

// Qt Test runs a slot once for each row that the slot's _data partner adds, so a new case is
// usually a new row and no new code. The slots without a partner run once and hold their own
// input.
class TestFleetSheet : public QObject {
    Q_OBJECT
private slots:
    // The third column has two uses: the text cellsOf gives when the sheet is read, or the start
    // of the message when it is refused. It must not be empty in a refused case, since any message
    // starts with an empty text.
    void everyFormOfCsv_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("encoding"); // --encoding, empty for none
        QTest::addColumn<QString>("cells");    // or the start of the error
        QTest::addColumn<QChar>("delimiter");
        QTest::addColumn<bool>("writtenBackTheSame");
        const auto row = [](const char* name, const QByteArray& bytes, const char* encoding,
                            const QString& cells, char delimiter = ',', bool same = true) {
            QTest::newRow(name) << bytes << QString::fromLatin1(encoding) << cells
                                << QChar::fromLatin1(delimiter) << same;
        };
        // Several encodings and line ends must come to this one text. The last vessel has no MMSI,
        // and the mark at the end shows that its empty cell is still there, not dropped from the
        // row.
        const QString twoVessels = QStringLiteral("1:name|mmsi\n2:Bølgen|211234560\n3:Ωmega|");
        row("UTF-8, LF", "name,mmsi\nB\xc3\xb8lgen,211234560\n\xce\xa9mega,\n", "", twoVessels);
        row("UTF-8 with its mark and CRLF (Excel's CSV UTF-8)",
            "\xef\xbb\xbfname,mmsi\r\nB\xc3\xb8lgen,211234560\r\n\xce\xa9mega,\r\n", "",
            twoVessels);
        row("UTF-16 LE with its mark, tab-separated (Unicode text)",
            utf16(QStringLiteral("name\tmmsi\r\nBølgen\t211234560\r\nΩmega\t\r\n"),
                  QStringConverter::Utf16LE),
            "", twoVessels, '\t');
        row("UTF-16 BE with its mark",
            utf16(QStringLiteral("name,mmsi\nBølgen,211234560\nΩmega,\n"),
                  QStringConverter::Utf16BE),
            "", twoVessels);
        // The byte 0x80 tells the two code pages apart: it is the euro sign in windows-1252 and a
        // control character in latin-1.
        row("windows-1252, named (LibreOffice's --convert-to csv)",
            "name,notes\r\nB\xf8lgen,\x80 5\r\n", "windows-1252",
            QStringLiteral("1:name|notes\n2:Bølgen|€ 5"));
        row("latin-1, named", "name,notes\nB\xf8lgen,\xa9\n", "latin-1",
            QStringLiteral("1:name|notes\n2:Bølgen|©"));
        row("8-bit text, no code page named", "name,notes\nAurora,ok\nB\xf8lgen,x\n", "",
            QStringLiteral("sheet.csv, line 3: the sheet is not UTF-8 text (the byte 0xF8 at "
                           "offset 22 of the file, on this line, is not UTF-8): a spreadsheet "
                           "saved it in an 8-bit code "
                           "page. Name the code page with --encoding windows-1252 (or "
                           "latin-1), or save the sheet as UTF-8: in Excel as \"CSV UTF-8\", in "
                           "LibreOffice with the filter options 44,34,76"));
        // Were the named code page to win, the two bytes C3 B8 would be read as two characters and
        // not as one ø.
        row("UTF-8 is read as UTF-8 whatever code page is named", "name\nB\xc3\xb8lgen\n",
            "windows-1252", QStringLiteral("1:name\n2:Bølgen"));
        // Split at the comma, Aurora's row would give "Aurora;1" and "5 m".
        row("semicolons, where the comma is the decimal mark", "name;notes\nAurora;1,5 m\n", "",
            QStringLiteral("1:name|notes\n2:Aurora|1,5 m"), ';');
        row("tab-separated, commas in cells", "name\tnotes\nAurora\ta, b\n", "",
            QStringLiteral("1:name|notes\n2:Aurora|a, b"), '\t');
        row("quoted cells: a delimiter, a doubled quote and a line end inside",
            "name,notes\nAurora,\"Skipper: Ann, \"\"A\"\"\nsecond line\"\nBoreas,x\n", "",
            QStringLiteral("1:name|notes\n2:Aurora|Skipper: Ann, \"A\"\nsecond line\n4:Boreas|x"));
        // The same column has a quoted number in one row and a bare one in the next, and both must
        // go back as they came: the quoting belongs to the cell, not to the column or the sheet.
        row("every text cell quoted (as LibreOffice's \"Quote all text cells\")",
            "\"name\",\"mmsi\",\"notes\"\n\"Aurora\",\"211234560\",\"\"\n\"Boreas\",211234570,x\n",
            "", QStringLiteral("1:name|mmsi|notes\n2:Aurora|211234560|\n3:Boreas|211234570|x"));
        // The missing line end is part of the form too: writing must not add one after the last
        // row.
        row("no line end after the last row", "name,mmsi\nAurora,211234560", "",
            QStringLiteral("1:name|mmsi\n2:Aurora|211234560"));
        row("empty header cells after the last column", "name,mmsi,,\nAurora,211234560,,\n", "",
            QStringLiteral("1:name|mmsi||\n2:Aurora|211234560||"));
        // The blank row keeps its line number with nothing after it. Joined like this, a row with
        // no cells and a row with one empty cell look the same.
        row("blank rows are kept where they are", "name\nAurora\n\nBoreas\n", "",
            QStringLiteral("1:name\n2:Aurora\n3:\n4:Boreas"));
        // The cells come back without their blanks while the bytes must come back with them, so a
        // row has to keep more than its cells' values.
        row("blanks around an unquoted cell are not the cell's", "name , mmsi\n Aurora ,1\n", "",
            QStringLiteral("1:name|mmsi\n2:Aurora|1"));
        // A cell a spreadsheet would run as a formula is kept behind a
        // single quote, which reads back off; a sheet's own quote stays.
        row("cells shielded from being run as formulas",
            "name,notes\nAurora,'=1+2\nBoreas,'-5 m\nCirrus,'tis\nDelos,''=x\n", "",
            QStringLiteral(
                "1:name|notes\n2:Aurora|=1+2\n3:Boreas|-5 m\n4:Cirrus|'tis\n5:Delos|'=x"));
        row("CR line ends (an old Mac sheet)",
            "name,mmsi\rB\xc3\xb8lgen,211234560\r\xce\xa9mega,\r", "", twoVessels);
        row("CR line ends and a cell on two lines", "name,notes\rAurora,\"a\rb\"\rBoreas,x", "",
            QStringLiteral("1:name|notes\n2:Aurora|a\rb\n4:Boreas|x"));
        // The encoder writes the first mark and the text brings the second. Left in place, it
        // would make the first heading something other than "name"; dropped for good, the bytes
        // written back would be two short.
        row("UTF-16 with a second byte-order mark after the first (as ssconvert writes it)",
            utf16(QStringLiteral("\uFEFFname,mmsi\nBølgen,211234560\nΩmega,\n"),
                  QStringConverter::Utf16LE),
            "", twoVessels);
        // The length is given because the literal holds zero bytes, at which a plain C string
        // would end. The mark takes bytes 0 and 1 and "n" bytes 2 and 3, so the surrogate is at
        // offset 4.
        row("UTF-16 with a lone surrogate", QByteArray("\xff\xfen\x00\x00\xd8\n\x00", 8), "",
            QStringLiteral("sheet.csv: it begins as UTF-16 text but is not valid UTF-16 (a lone "
                           "surrogate U+D800 at offset 4 of the file)"));
        // Nine characters make 18 bytes, and the mark makes 20, so the byte added after them is at
        // offset 20.
        row("UTF-16 with an odd byte at its end",
            utf16(QStringLiteral("name\nv01\n"), QStringConverter::Utf16LE) + QByteArray(1, 'v'),
            "",
            QStringLiteral(
                "sheet.csv: it begins as UTF-16 text but is not valid UTF-16 (an odd last "
                "byte at offset 20 of the file): save the sheet again, as "
                "\"CSV UTF-8\""));
        row("a quote not closed", "name,notes\nAurora,\"open\n", "",
            QStringLiteral("sheet.csv, line 2: a quote is not closed"));
        row("text after a closing quote", "name\n\"Aurora\"x\n", "",
            QStringLiteral("sheet.csv, line 2: text after a quoted cell's closing quote"));
    }
    void everyFormOfCsv() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, encoding);
        QFETCH(QString, cells);
        QFETCH(QChar, delimiter);
        QFETCH(bool, writtenBackTheSame);
        // No name and a name are different calls: without one, the parser has no code page to fall
        // back on for bytes that are not UTF-8.
        const std::optional<SheetEncoding> named =
            encoding.isEmpty() ? std::nullopt : sheetEncodingNamed(encoding);
        // A misspelt name in a row would otherwise run as if none had been given.
        QCOMPARE(named.has_value(), !encoding.isEmpty());
        // One text serves both ways out. A sheet read where a refusal was expected fails the
        // comparison of cells, and a refusal where cells were expected fails the check on the
        // message's start.
        try {
            const Sheet sheet = parseSheet(bytes, QStringLiteral("sheet.csv"), named);
            QCOMPARE(cellsOf(sheet), cells);
            QCOMPARE(sheet.form.delimiter, delimiter);
            if (writtenBackTheSame)
                QCOMPARE(sheetBytes(sheet), bytes);
        } catch (const SheetError& e) {
            QVERIFY2(QString::fromUtf8(e.what()).startsWith(cells), e.what());
        }
    }

    // The file is read with the bounds of a named settings file.
    void fileIsReadWithinBounds() {
        QTemporaryDir dir;
        const QString big = dir.filePath(QStringLiteral("big.csv"));
        // The heading and two line ends add 6 bytes to 1,048,576, which makes the 1,048,582 in the
        // message. The size rounds to 1.0 MiB, so only the exact count shows that the limit is
        // passed.
        writeFileBytes(big, "name\n" + QByteArray(1024 * 1024, 'a') + "\n");
        // Gives the message of the refusal, or an empty text when the file is read, which then
        // fails the comparison with the words expected.
        const auto refusal = [](const QString& path) -> QString {
            try {
                readSheetFile(path);
            } catch (const std::exception& e) {
                return QString::fromUtf8(e.what());
            }
            return {};
        };
        QCOMPARE(refusal(big), QStringLiteral("Cannot read file \"%1\". It holds 1,048,582 bytes "
                                              "(1.0 MiB), more than the 1 MiB a sheet may hold")
                                   .arg(big));
        QCOMPARE(refusal(dir.path()),
                 QStringLiteral("Cannot open file \"%1\". It is a folder").arg(dir.path()));
        QCOMPARE(refusal(dir.filePath(QStringLiteral("none.csv"))),
                 QStringLiteral("Cannot open file \"%1\". There is no such file")
                     .arg(dir.filePath(QStringLiteral("none.csv"))));
        // A skip ends the whole function, so this case stands last, after the ones that need no
        // device.
        if (!QFileInfo::exists(QStringLiteral("/dev/zero")))
            QSKIP("This system has no /dev/zero to stand for a device.");
        // Reading /dev/zero never comes to an end, so it has to be refused for what it is and not
        // for how much it holds.
        QCOMPARE(refusal(QStringLiteral("/dev/zero")),
                 QStringLiteral("Cannot open file \"/dev/zero\". It is a device, not a file"));
    }

    // A character the sheet's code page has no byte for cannot be written
    // back in it.
    void writtenBackOnlyInItsCodePage() {
        Sheet sheet = parseSheet("name\nB\xf8lgen\n", QStringLiteral("sheet.csv"),
                                 SheetEncoding::Windows1252);
        // The row is made by hand and was never read from bytes. Its line number, 3, is the one
        // the error has to name.
        sheet.rows.push_back({{QStringLiteral("Ωmega")}, 3, {}, {}, false});
        try {
            sheetBytes(sheet);
            // Reached only if nothing was thrown; without it the test would pass on a sheet
            // written with the letter lost.
            QFAIL("Omega written in windows-1252");
        } catch (const SheetError& e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("sheet.csv, line 3: \"Ω\" has no byte in windows-1252: save "
                                    "the sheet as UTF-8"));
        }
        // The same sheet is used again after the refusal, with a value the code page can hold. The
        // sheet has one column and no delimiter in its text, yet a comma in the cell still calls
        // for quotes, and the quotes inside are doubled.
        sheet.rows.back().cells = QStringList{QStringLiteral("a, \"b\"")};
        QCOMPARE(sheetBytes(sheet), QByteArray("name\nB\xf8lgen\n\"a, \"\"b\"\"\"\n"));
    }

    // A cell still as it was read goes back to the character, whatever
    // it holds (a telephone number, blanks, a quote of its own); a cell
    // given a new value is written with the formula quote where a
    // spreadsheet would run it, and "+" or "-" before digits is a number.
    void unchangedCellsAreWrittenAsRead() {
        const QByteArray read = "name,owner phone,notes\r\n"
                                "aurora,+47 900 12 345,'=x\r\n"
                                "boreas,  -5 ,\"say \"\"hi\"\"\"\r\n"
                                "cirrus,'+47 1,\r\n";
        Sheet sheet = parseSheet(read, QStringLiteral("sheet.csv"));
        QCOMPARE(sheet.rows[1].cells, (QStringList{"aurora", "+47 900 12 345", "=x"}));
        // The sheet must go back unchanged before any edit, so that the differences further down
        // come from the edits alone.
        QCOMPARE(sheetBytes(sheet), read);
        // Row 0 is the header. The four edits take one case each: "-" before a letter and "@" get
        // the formula quote, "+" before digits loses the one its old value had, and the formula
        // put into a quoted cell keeps the double quotes around it.
        sheet.rows[1].cells[0] = QStringLiteral("-aurora");
        sheet.rows[2].cells[2] = QStringLiteral("=SUM(A1)");
        sheet.rows[3].cells[1] = QStringLiteral("+47 2");
        sheet.rows[3].cells[2] = QStringLiteral("@me");
        QCOMPARE(sheetBytes(sheet), QByteArray("name,owner phone,notes\r\n"
                                               "'-aurora,+47 900 12 345,'=x\r\n"
                                               "boreas,  -5 ,\"'=SUM(A1)\"\r\n"
                                               "cirrus,+47 2,'@me\r\n"));
        // And each reads back as it was given.
        const Sheet again = parseSheet(sheetBytes(sheet), QStringLiteral("sheet.csv"));
        QCOMPARE(again.rows[1].cells[0], QStringLiteral("-aurora"));
        QCOMPARE(again.rows[2].cells[2], QStringLiteral("=SUM(A1)"));
        QCOMPARE(again.rows[3].cells, (QStringList{"cirrus", "+47 2", "@me"}));
    }

    // The second column holds the headings that are passed over, joined with | marks and spelt as
    // in the sheet, or the start of the error. Empty means the header is accepted with nothing
    // passed over.
    void header_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("ignoredOrError");
        QTest::newRow("keys in any case") << QByteArray("Name,MMSI,Channel.7,notes\n") << QString();
        QTest::newRow("columns that are no key") << QByteArray("name,owner phone,mmsi,Remarks\n")
                                                 << QStringLiteral("owner phone|Remarks");
        QTest::newRow("empty headings after the last column")
            << QByteArray("name,mmsi,,\n") << QString();
        // A heading that is nearly a key is an error, unlike "owner phone": passed over, the
        // column would have no effect on the vessels.
        QTest::newRow("a near miss")
            << QByteArray("name,chanel.7\n")
            << QStringLiteral("sheet.csv, line 1, column \"chanel.7\": no such key (did you mean "
                              "\"channel.7\"?): correct the heading");
        QTest::newRow("a channel beyond 20")
            << QByteArray("name,channel.21\n")
            << QStringLiteral("sheet.csv, line 1, column \"channel.21\": no such key: the "
                              "channels are numbered 1 to 20");
        // A gap between columns is refused, while empty headings after the last column are let
        // pass.
        QTest::newRow("an empty heading between columns")
            << QByteArray("name,,mmsi\n")
            << QStringLiteral("sheet.csv, line 1: column 2 has no heading: name it, or delete "
                              "the column");
        // Keys match in any case, so "mmsi" and "MMSI" are one column; the message quotes the
        // second as it is spelt.
        QTest::newRow("a column twice") << QByteArray("name,mmsi,MMSI\n")
                                        << QStringLiteral("sheet.csv, line 1, column \"MMSI\": "
                                                          "the column is there twice");
        QTest::newRow("no name column")
            << QByteArray("mmsi\n")
            << QStringLiteral("sheet.csv, line 1: the header has no \"name\" column");
        QTest::newRow("empty") << QByteArray()
                               << QStringLiteral("sheet.csv, line 1: the sheet is "
                                                 "empty");
    }
    void header() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, ignoredOrError);
        // Both steps are inside the try, so a case passes whether parsing the sheet or reading its
        // header refuses it.
        try {
            const SheetHeader header =
                readSheetHeader(parseSheet(bytes, QStringLiteral("sheet.csv")));
            QCOMPARE(header.ignored.join(QLatin1Char('|')), ignoredOrError);
            QCOMPARE(header.columns.at(header.nameColumn).role, SheetColumn::Role::Name);
        } catch (const SheetError& e) {
            // The test for empty comes first because any message starts with an empty text:
            // without it, a good header that was refused would pass.
            QVERIFY2(!ignoredOrError.isEmpty() &&
                         QString::fromUtf8(e.what()).startsWith(ignoredOrError),
                     e.what());
        }
    }

    // A cell by the sheet's rules: the problem in the sheet's words, never
    // the window's.
    void cellRules_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("problem"); // its start; empty: passes
        // The value is read as UTF-8 because a name such as Bølgen is more than one byte a letter
        // in the source; the keys and messages are plain ASCII.
        const auto row = [](const char* name, const char* key, const char* value,
                            const char* problem) {
            QTest::newRow(name) << QString::fromLatin1(key) << QString::fromUtf8(value)
                                << QString::fromLatin1(problem);
        };
        const char* shortened = "the spreadsheet shortened a number: format the column as text "
                                "and type the nine digits again";
        row("an MMSI", "mmsi", "211234560", "");
        row("empty takes the base's", "mmsi", "", "");
        row("unset", "atis-mmsi", "Unset", "");
        row("2.11E+08", "mmsi", "2.11E+08", shortened);
        row("2,11E+08", "mmsi", "2,11E+08", shortened);
        row("211234560.0", "mmsi", "211234560.0", shortened);
        row("2.1123456E8", "atis-mmsi", "2.1123456E8", shortened);
        // Eight digits get the message that counts them; nine characters with a letter among them,
        // as in the next case, get the one that asks for digits.
        row("a leading zero lost", "mmsi", "21112345",
            "an identity has nine digits, this 8: type all nine (a spreadsheet drops the zeros");
        row("letters", "mmsi", "21123456X",
            "an identity is nine digits: type them, or leave the cell empty for the base's value, "
            "or write \"unset\" for none");
        row("a frequency", "channel.7", "157000", "");
        row("a frequency rewritten", "channel.7", "157000.0",
            "the spreadsheet rewrote a number: format the column as text and type the six "
            "digits of the frequency again");
        // 170000 is a whole number of 25 kHz steps, so the band's upper end alone refuses it.
        row("a frequency out of the band", "channel.7", "170000",
            "a private channel's frequency is from 155075 to 163025 kHz");
        // 157010 is inside the band but 10 above 157000, so the step alone refuses it. The message
        // offers the steps on either side.
        row("a frequency off the step", "channel.7", "157010",
            "a frequency is a step of 25 kHz: 157000 or 157025, for example");
        row("a frequency too short", "channel.7", "15700",
            "a frequency is six digits in kHz, from 155075 to 163025");
        row("a power", "power.7", "low", "");
        row("a bad power", "power.7", "Medium", "must be \"Low\" or \"High\"");
        // The word "unset" is no general value: atis-mmsi takes it, in any case, but band has to
        // be one of its own values.
        row("unset where nothing unsets", "band", "unset", "must be one of");
        row("a name", "name", "Bølgen", "");
        row("a name with a separator", "name", "a/b", "a name cannot hold /");
        row("a name Windows keeps", "name", "Com1", "\"Com1\" is a name Windows keeps");
        row("notes take anything", "notes", "=1+2", "");
    }
    void cellRules() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, problem);
        const std::optional<QString> got = sheetCellProblem(key, value);
        // True when a problem is both expected and found, or neither. The fallback text is for a
        // case where a problem was expected and none came, when there is nothing to print.
        QVERIFY2(got.has_value() != problem.isEmpty(), qPrintable(got.value_or(QString())));
        if (got) {
            QVERIFY2(got->startsWith(problem), qPrintable(*got));
            QVERIFY2(!got->contains(QStringLiteral("Please input")) &&
                         !got->contains(QStringLiteral("Frequence")),
                     qPrintable(*got));
        }
        // A cell that passes is written as the vessel's profile gets it.
        if (!got && findProfileField(key) && !value.isEmpty()) {
            // Each case starts from a fresh copy of the defaults, so no value carries over to the
            // next. The check and the writing have to agree: what sheetCellProblem lets pass,
            // applySheetCell must take without a problem. An empty value is left out, as it stands
            // for the base's.
            TConfigImage image = DefaultImage;
            QVERIFY(!applySheetCell(image, key, value));
        }
    }
};

// The guiless main sets up a QCoreApplication, so these tests run without a display. The moc file
// is included after it because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestFleetSheet)
#include "test_fleet_sheet.moc"
