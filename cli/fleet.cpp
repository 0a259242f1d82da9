// SPDX-License-Identifier: GPL-3.0-or-later
#include "command.h"
#include "files.h"

#include "profile_fields.h"
#include "settings_file.h"
#include "settings_lock.h"
#include "strict_json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace cli {
namespace {
// The word a cell holds to unset an identity or a frequency of the base.
const QString UnsetWord = QStringLiteral("unset");

// One row of a sheet: its cells, and the line of the file it starts on.
struct SheetRow {
    QStringList cells;
    int line = 0;
};

std::runtime_error sheetError(const QString& sheet, int line, const QString& column,
                              const QString& reason) {
    QString where = QStringLiteral("%1, line %2").arg(sheet).arg(line);
    if (!column.isEmpty())
        where += QStringLiteral(", column \"%1\"").arg(shownText(column));
    return std::runtime_error((where + QStringLiteral(": ") + reason).toStdString());
}

// The sheet's text: UTF-8, with or without its byte-order mark.
QString sheetText(const QByteArray& bytes, const QString& sheet) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(bytes);
    if (decoder.hasError())
        throw std::runtime_error(
            QStringLiteral("%1 is not UTF-8 text: save it as CSV UTF-8").arg(sheet).toStdString());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// The separator, found from the header: a semicolon where the header has
// one and no comma (what spreadsheets write where the comma is the decimal
// mark), a comma otherwise.
QChar separatorOf(const QString& text) {
    const QString header = text.left(text.indexOf(QLatin1Char('\n')));
    return header.contains(QLatin1Char(';')) && !header.contains(QLatin1Char(','))
               ? QLatin1Char(';')
               : QLatin1Char(',');
}

// Rows as spreadsheets write them: quoted cells with separators, doubled
// quotes and line ends inside; LF or CRLF line ends.
std::vector<SheetRow> parseSheet(const QString& text, const QString& sheet) {
    const QChar separator = separatorOf(text);
    std::vector<SheetRow> rows;
    SheetRow row{{}, 1};
    QString cell;
    bool quoted = false;    // inside quotes
    bool wasQuoted = false; // the cell began with a quote
    int line = 1;
    const auto endCell = [&] {
        row.cells << (wasQuoted ? cell : cell.trimmed());
        cell.clear();
        wasQuoted = false;
    };
    const auto endRow = [&] {
        endCell();
        rows.push_back(row);
        row = SheetRow{{}, line};
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    cell += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (c == QLatin1Char('\n'))
                    ++line;
                cell += c;
            }
        } else if (c == QLatin1Char('"') && cell.trimmed().isEmpty() && !wasQuoted) {
            quoted = wasQuoted = true;
            cell.clear();
        } else if (c == separator) {
            endCell();
        } else if (c == QLatin1Char('\n')) {
            if (!wasQuoted && cell.endsWith(QLatin1Char('\r')))
                cell.chop(1);
            ++line;
            endRow();
        } else if (wasQuoted) {
            // After a quoted cell's closing quote only blanks may follow.
            if (!c.isSpace())
                throw sheetError(sheet, line, QString(),
                                 QStringLiteral("text after a quoted cell's closing quote"));
        } else {
            cell += c;
        }
    }
    if (quoted)
        throw sheetError(sheet, row.line, QString(), QStringLiteral("a quote is not closed"));
    if (!cell.isEmpty() || !row.cells.isEmpty() || wasQuoted)
        endRow();
    return rows;
}

bool isBlankRow(const SheetRow& row) {
    for (const QString& cell : row.cells)
        if (!cell.isEmpty())
            return false;
    return true;
}

// Why a vessel's name cannot be its profile's file name, on any system.
std::optional<QString> badFileName(const QString& name) {
    if (name.isEmpty())
        return QStringLiteral("a vessel needs a name");
    static const QRegularExpression forbidden(QStringLiteral("[/\\\\<>:\"|?*\\x00-\\x1f\\x7f]"));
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
    static const QRegularExpression reserved(
        QStringLiteral("^(con|prn|aux|nul|com[0-9]|lpt[0-9])(\\..*)?$"),
        QRegularExpression::CaseInsensitiveOption);
    if (reserved.match(name).hasMatch())
        return QStringLiteral("\"%1\" is a name Windows keeps for a device and cannot be a "
                              "file name")
            .arg(name);
    return std::nullopt;
}

// One profile the sheet makes.
struct Vessel {
    QString name;
    QString path;
    QByteArray bytes;
};

// fleet BASE SHEET -o DIR: one profile a row, the base's settings with the
// row's values over them.
class FleetCommand : public Command {
public:
    FleetCommand() {
        name = QStringLiteral("fleet");
        syntax = QStringLiteral("BASE SHEET -o DIR");
        summary = QStringLiteral("One profile in DIR for each row of a CSV sheet.");
        description = QStringLiteral(
            "Makes DIR/NAME.json for each row of SHEET, a spreadsheet saved as CSV (UTF-8; "
            "comma or semicolon, as its header has it): the settings of BASE with the row's "
            "values over them. The header names the columns: name (required: the vessel, and "
            "its file name), notes, and any key of a profile (mmsi, atis-mmsi, channel.7, "
            "power.7, band...). An empty cell takes the base's value; \"unset\" unsets an "
            "identity or a frequency. Every row is checked before anything is written: a bad "
            "cell, a name that cannot be a file name and a name given twice refuse the whole "
            "sheet. Only profiles whose content changes are written; files in DIR with no row "
            "are named and kept.");
        arguments = {{QStringLiteral("BASE"),
                      QStringLiteral("The settings every vessel starts from: an image or a "
                                     "profile.")},
                     {QStringLiteral("SHEET"), QStringLiteral("The CSV sheet; - for standard "
                                                              "input.")}};
        options = {{{QStringLiteral("o"), QStringLiteral("output")},
                    QStringLiteral("DIR"),
                    QStringLiteral("The folder of the profiles, made when missing.")}};
        leastArguments = mostArguments = 2;
    }

    int run(Call& call) const override {
        const QString folderPath = call.required(QStringLiteral("output"));
        const QString basePath = call.positional().at(0);
        const QString sheet = call.positional().at(1);
        if (isStandardStream(basePath) && isStandardStream(sheet))
            throw UsageError("Standard input can be only one of BASE and SHEET.");
        if (isStandardStream(folderPath))
            throw UsageError("DIR is a folder; it cannot be standard output.");
        if (QFileInfo::exists(folderPath) && !QFileInfo(folderPath).isDir())
            throw std::runtime_error(
                QStringLiteral("\"%1\" is not a folder").arg(folderPath).toStdString());

        noteOpenWindow(basePath, call.console);
        const Document base = readDocument(basePath, call.console);
        const QByteArray sheetBytes = readSheet(sheet, call.console);
        const QString sheetName =
            isStandardStream(sheet) ? QStringLiteral("standard input") : sheet;
        const std::vector<Vessel> vessels =
            vesselsOf(base, parseSheet(sheetText(sheetBytes, sheetName), sheetName), sheetName,
                      QDir(folderPath));

        // Only what changes is written, and nothing while a window holds
        // one of the files: checked for all first, then each file's lock is
        // taken again only for the moment its new bytes take its name, so
        // that the locks of a fleet of any size are never open at once.
        std::vector<FileToWrite> changed;
        for (const Vessel& vessel : vessels) {
            QFile existing(vessel.path);
            if (existing.open(QIODevice::ReadOnly) &&
                existing.read(vessel.bytes.size() + 1) == vessel.bytes)
                continue;
            changed.push_back({vessel.path, vessel.bytes});
        }
        for (const FileToWrite& file : changed) {
            if (SettingsLock::isHeld(file.path)) {
                const WriteLock waited(file.path); // refuses a window's, waits for a command's
            }
        }
        if (!changed.empty() && !makeFolderOnDisk(folderPath))
            throw std::runtime_error(
                QStringLiteral("Cannot create the folder \"%1\"").arg(folderPath).toStdString());
        std::atomic<bool> toldProblem{false};
        writeFilesTogether(changed, [&](const QString& path, const std::function<void()>& rename) {
            const WriteLock lock(path);
            if (!lock.problem().isEmpty() && !toldProblem.exchange(true))
                call.console.error(QStringLiteral("the profiles are written without a lock: %1.")
                                       .arg(lock.problem()));
            rename();
        });

        QString summary = QStringLiteral("%1 written, %2 unchanged")
                              .arg(changed.size())
                              .arg(vessels.size() - changed.size());
        const QStringList withoutRow = filesWithoutRow(folderPath, vessels);
        if (!withoutRow.isEmpty())
            summary +=
                QStringLiteral("; no row for %1 (kept)").arg(withoutRow.join(QStringLiteral(", ")));
        call.console.print(summary + QLatin1Char('\n'));
        return Success;
    }

private:
    static QByteArray readSheet(const QString& sheet, Console& console) {
        if (isStandardStream(sheet))
            return console.readAll();
        const QFileInfo info(sheet);
        if (info.isDir())
            throw std::runtime_error(
                QStringLiteral("\"%1\" is a folder, not a sheet").arg(sheet).toStdString());
        QFile file(sheet);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(QStringLiteral("Cannot open file \"%1\". %2")
                                         .arg(sheet, info.exists()
                                                         ? file.errorString()
                                                         : QStringLiteral("There is no such file"))
                                         .toStdString());
        return file.readAll();
    }

    static std::vector<Vessel> vesselsOf(const Document& base, const std::vector<SheetRow>& rows,
                                         const QString& sheet, const QDir& folder) {
        if (rows.empty())
            throw sheetError(sheet, 1, QString(), QStringLiteral("the sheet is empty"));
        // The header: each column's key.
        const QStringList header = rows.front().cells;
        QStringList keys;
        int nameColumn = -1;
        for (int i = 0; i < header.size(); ++i) {
            const QString key = header[i].toLower();
            if (keys.contains(key))
                throw sheetError(sheet, rows.front().line, header[i],
                                 QStringLiteral("the column is there twice"));
            if (key == QLatin1String("name"))
                nameColumn = i;
            else if (key != QLatin1String("notes") && !findProfileField(key)) {
                TConfigImage probe = base.image;
                throw sheetError(sheet, rows.front().line, header[i],
                                 applyFieldValue(probe, key, QString()).value_or(QString()));
            }
            keys << key;
        }
        if (nameColumn < 0)
            throw sheetError(sheet, rows.front().line, QString(),
                             QStringLiteral("the header has no \"name\" column"));

        std::vector<Vessel> vessels;
        QHash<QString, int> lineOfName; // file names meet regardless of case on some systems
        for (std::size_t r = 1; r < rows.size(); ++r) {
            const SheetRow& row = rows[r];
            if (isBlankRow(row))
                continue;
            if (row.cells.size() > header.size())
                throw sheetError(sheet, row.line, QString(),
                                 QStringLiteral("the row has %1 cells, the header %2")
                                     .arg(row.cells.size())
                                     .arg(header.size()));
            const QString vesselName = row.cells.value(nameColumn);
            if (const std::optional<QString> bad = badFileName(vesselName))
                throw sheetError(sheet, row.line, header[nameColumn], *bad);
            const QString folded = vesselName.toLower();
            if (lineOfName.contains(folded))
                throw sheetError(sheet, row.line, header[nameColumn],
                                 QStringLiteral("\"%1\" is the name of line %2 too")
                                     .arg(shownText(vesselName))
                                     .arg(lineOfName.value(folded)));
            lineOfName.insert(folded, row.line);

            Document vessel = base;
            vessel.label.name = vesselName;
            for (int c = 0; c < row.cells.size(); ++c) {
                const QString& value = row.cells[c];
                if (c == nameColumn || value.isEmpty())
                    continue;
                if (keys[c] == QLatin1String("notes")) {
                    vessel.label.notes = value;
                    continue;
                }
                const ProfileField* field = findProfileField(keys[c]);
                const bool unsets = value.compare(UnsetWord, Qt::CaseInsensitive) == 0 &&
                                    (field->kind == ProfileField::Kind::Identity ||
                                     field->kind == ProfileField::Kind::Frequency);
                if (const std::optional<QString> problem =
                        applyFieldValue(vessel.image, keys[c], unsets ? QString() : value))
                    throw sheetError(sheet, row.line, header[c],
                                     QStringLiteral("\"%1\": %2").arg(shownText(value), *problem));
            }
            vessels.push_back({vesselName, folder.filePath(vesselName + QStringLiteral(".json")),
                               bytesOf(vessel, SettingsForm::Profile)});
        }
        return vessels;
    }

    static QStringList filesWithoutRow(const QString& folderPath,
                                       const std::vector<Vessel>& vessels) {
        QSet<QString> made;
        for (const Vessel& vessel : vessels)
            made.insert(QFileInfo(vessel.path).fileName());
        QStringList rest;
        for (const QString& file :
             QDir(folderPath).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name))
            if (!made.contains(file))
                rest << file;
        return rest;
    }
};
} // namespace

std::unique_ptr<Command> makeFleetCommand() {
    return std::make_unique<FleetCommand>();
}

} // namespace cli
