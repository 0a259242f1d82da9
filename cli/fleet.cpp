// SPDX-License-Identifier: GPL-3.0-or-later
#include "bounded_read.h"
#include "command.h"
#include "files.h"

#include "fleet_making.h"
#include "fleet_sheet.h"
#include "settings_file.h"
#include "strict_json.h"

#include <QFileInfo>

#include <stdexcept>

namespace cli {
namespace {
// fleet BASE SHEET -o DIR: one profile a row, the base's settings with the
// row's values over them (fleet_making.h does the work).
class FleetCommand : public Command {
public:
    // Each option is listed here with its long name, and run() asks for it by that same name:
    // output, encoding, force and adopt. Rename one here and its lookup in run() has to change
    // with it.
    FleetCommand() {
        name = QStringLiteral("fleet");
        syntax = QStringLiteral("BASE SHEET -o DIR [--encoding CODEPAGE] [--force | --adopt]");
        summary = QStringLiteral("One profile in DIR for each row of a CSV sheet.");
        // The text holds a single %1, filled at the end with FleetRecordFileName, so the help
        // names the record by the same constant as the code. Another % followed by a digit in this
        // text would be taken for a placeholder too.
        description =
            QStringLiteral(
                "Makes DIR/NAME.json for each row of SHEET, a spreadsheet saved as CSV: the "
                "settings of BASE with the row's values over them. The sheet is UTF-8 (with or "
                "without a byte-order mark) or UTF-16 with one, or 8-bit text in the code page "
                "--encoding names; comma, semicolon or tab separated, as its header has it. The "
                "header names the columns: name (required: the vessel, and its file name), notes, "
                "and any key of a profile (mmsi, atis-mmsi, channel.7, power.7, band...); a "
                "column whose heading is no key (owner phone) is ignored, with a note. An empty "
                "cell takes the base's value; \"unset\" unsets an identity or a frequency. Format "
                "the identity columns as text in the spreadsheet: one that shows a number as "
                "2.11E+08 has lost its digits. Every row is checked before anything is written: a "
                "bad cell, a name that cannot be a file name or is given twice, two vessels with "
                "one MMSI or ATIS identity, a row whose profile would be BASE or SHEET, and a BASE "
                "that holds an identity (it is shared by every vessel) refuse the whole sheet. An "
                "MMSI that is not a ship station's, or whose MID is not allocated, is warned of. "
                "Only profiles whose content changes are written, then DIR/%1, the record of each "
                "profile as written (sha256sum -c reads it). A profile "
                "changed since fleet wrote it is not overwritten: fleet names it and the fields "
                "that differ, writes nothing and ends with status 1; put the values into the "
                "vessel's row to keep them, or give --force to overwrite them. When DIR holds "
                "profiles and its record is missing, cannot be read or is damaged, fleet cannot "
                "tell a hand edit from its own writing: it names the record and every profile "
                "that would change, writes nothing and ends with status 1; give --adopt to keep "
                "the profiles as they are and record them as fleet's, or --force to overwrite "
                "them. Files in DIR with no row are named and kept.")
                .arg(QString::fromLatin1(FleetRecordFileName));
        arguments = {{QStringLiteral("BASE"),
                      QStringLiteral("The settings every vessel starts from: an image or a "
                                     "profile, without an identity.")},
                     {QStringLiteral("SHEET"), QStringLiteral("The CSV sheet; - for standard "
                                                              "input.")}};
        // --force and --adopt have an empty value name: run() only asks whether they are set. DIR
        // and CODEPAGE are values that run() reads.
        options = {{{QStringLiteral("o"), QStringLiteral("output")},
                    QStringLiteral("DIR"),
                    QStringLiteral("The folder of the profiles, made when missing.")},
                   {{QStringLiteral("encoding")},
                    QStringLiteral("CODEPAGE"),
                    QStringLiteral("The code page of a sheet saved as 8-bit text: windows-1252 "
                                   "or latin-1 (what Excel's \"CSV (Comma delimited)\" and "
                                   "LibreOffice's --convert-to csv write).")},
                   {{QStringLiteral("force")},
                    QString(),
                    QStringLiteral("Overwrites profiles changed since fleet wrote them.")},
                   {{QStringLiteral("adopt")},
                    QString(),
                    QStringLiteral("Changes no profile: records the profiles in DIR as they are "
                                   "now as fleet's own, so that the next run overwrites them "
                                   "without asking.")}};
        // Least and most are both 2 because run() takes BASE from position 0 and SHEET from
        // position 1 without looking at the count itself.
        leastArguments = mostArguments = 2;
    }

    // Works in stages: the command line, then BASE and SHEET, then a plan, then the check of that
    // plan, and only then the writing. A refusal is thrown and ends the run; notes and warnings go
    // to standard error and let it go on.
    int run(Call& call) const override {
        const QString folderPath = call.required(QStringLiteral("output"));
        const QString basePath = call.positional().at(0);
        const QString sheetPath = call.positional().at(1);
        // readAll() takes standard input to its end, so the second of two readers would find
        // nothing left of it.
        if (isStandardStream(basePath) && isStandardStream(sheetPath))
            throw UsageError("Standard input can be only one of BASE and SHEET.");
        if (call.isSet(QStringLiteral("force")) && call.isSet(QStringLiteral("adopt")))
            throw UsageError("--force and --adopt ask for opposite things: give one of them.");
        if (isStandardStream(folderPath))
            throw UsageError("DIR is a folder; it cannot be standard output.");
        // Stays empty without --encoding and is handed on like that, which is not the same as a
        // named utf-8. A name that sheetEncodingNamed() does not know also comes back empty, but
        // is refused here, so a misspelt code page is not taken for a missing option.
        std::optional<SheetEncoding> encoding;
        if (call.isSet(QStringLiteral("encoding"))) {
            encoding = sheetEncodingNamed(call.value(QStringLiteral("encoding")));
            if (!encoding)
                throw UsageError(QStringLiteral("--encoding takes windows-1252, latin-1 or "
                                                "utf-8, not '%1'.")
                                     .arg(call.value(QStringLiteral("encoding")))
                                     .toStdString());
        }
        // A folder that does not exist yet passes, since DIR is made when missing. Only a name
        // already taken by something other than a folder stops the run, and a link to a folder
        // counts as a folder.
        if (QFileInfo::exists(folderPath) && !QFileInfo(folderPath).isDir())
            throw std::runtime_error(
                QStringLiteral("\"%1\" is not a folder").arg(folderPath).toStdString());

        // Only a note: the run goes on with the settings as they are in the file. Nothing is said
        // for standard input or for a path that is no file.
        noteOpenWindow(basePath, call.console);
        // A base is a plain file: a pipe or a device named as one is refused
        // before anything waits on it.
        if (!isStandardStream(basePath))
            refuseUnlessOrdinary(basePath);
        // BASE is read before SHEET, so when both are bad the message is about BASE.
        const Document base = readDocument(basePath, call.console);
        const Sheet sheet =
            isStandardStream(sheetPath)
                ? parseSheet(call.console.readAll(), QStringLiteral("standard input"), encoding)
                : readSheetFile(sheetPath, encoding);
        // An empty path stands for standard input. Passed on as "-", it would look like a file of
        // that name when the rows are compared with their sources.
        const FleetSources sources{isStandardStream(basePath) ? QString() : basePath,
                                   isStandardStream(sheetPath) ? QString() : sheetPath};
        // From here on the messages, the check and the writing work from this one plan, so what
        // the user is told and what is written rest on the same reading of BASE and SHEET.
        const FleetPlan plan = planFleet(base, sheet, folderPath, sources);

        // The ignored headings share one note. One heading gives "... is no key of a profile,
        // ignored"; two are joined with a comma and take "are".
        if (!plan.header.ignored.isEmpty()) {
            QStringList names;
            for (const QString& heading : plan.header.ignored)
                names << quotedText(heading);
            call.console.error(
                QStringLiteral("note: %1: %2 %3 no key of a profile, ignored")
                    .arg(sheet.name, names.join(QStringLiteral(", ")),
                         names.size() == 1 ? QStringLiteral("is") : QStringLiteral("are")));
        }
        const bool force = call.isSet(QStringLiteral("force"));
        const bool adopt = call.isSet(QStringLiteral("adopt"));
        // --force and --adopt together were refused above, so at most one branch applies and their
        // order does not matter.
        FleetOverride override = FleetOverride::None;
        if (force)
            override = FleetOverride::Force;
        else if (adopt)
            override = FleetOverride::Adopt;
        // The three phrases are the ways out in the words of the command line; the check gets them
        // from its caller to use in its message.
        const FleetSaveCheck check = checkFleetSave(plan, override,
                                                    {QStringLiteral("run fleet again with --adopt"),
                                                     QStringLiteral("run it with --force"),
                                                     QStringLiteral("run fleet again")});
        // Thrown before the warnings are printed, so a refused sheet shows its refusal without
        // warnings around it.
        if (check.verdict == FleetSaveCheck::Verdict::Refused)
            throw std::runtime_error(check.message.toStdString());
        // Problems that refuse are passed over here; the rest are warnings. They come before the
        // two stops below, so a run that ends on a record fault or on hand edits has still shown
        // them.
        for (const FleetProblem& problem : plan.problems)
            if (!problem.refuses())
                call.console.error(QStringLiteral("warning: ") + problem.message);
        if (check.verdict == FleetSaveCheck::Verdict::RecordFault)
            throw std::runtime_error(check.message.toStdString());
        // With --adopt no profile is changed, so no hand edit is at risk and none is listed.
        // Otherwise the vessels are named first and the verdict is looked at afterwards, so the
        // user gets the whole list before the run stops or, with --force, overwrites.
        if (const auto changed = plan.changedByHand(); !changed.empty() && !adopt) {
            for (const FleetVessel* vessel : changed)
                call.console.error(QStringLiteral("%1, line %2: %3")
                                       .arg(sheet.name)
                                       .arg(vessel->line)
                                       .arg(handChangeText(*vessel)));
            if (check.verdict == FleetSaveCheck::Verdict::HandEdits)
                throw std::runtime_error(
                    QStringLiteral("nothing is written. To keep these values, put them into "
                                   "the vessel's row of the sheet and run fleet again; to "
                                   "overwrite them, run it with --force")
                        .toStdString());
            if (force)
                call.console.error(QStringLiteral("--force: these values are overwritten"));
        }
        // A separate case from the hand edits above: these profiles would change but have no
        // record to compare with, so no changed fields can be named and the message speaks of them
        // together.
        if (force && !plan.unrecordedChanges().empty())
            call.console.error(QStringLiteral("--force: the profiles are overwritten without a "
                                              "record to tell a hand edit"));

        // What a cut-off Save or fleet left of its temporary files goes once
        // the run is to write.
        removeStaleFleetTemporaries(folderPath);
        // A sheet from standard input has no file beside which a temporary could lie. The refusals
        // thrown in this method all stand above this clean-up.
        if (!isStandardStream(sheetPath))
            removeStaleTemporaryFiles(sheetPath);
        // Takes the same override that checkFleetSave() judged. With a different one here, the
        // writing would no longer be what the check let through.
        const FleetWriteOutcome outcome = writeFleet(plan, override);
        // An adopting run writes no profiles, so it reports the number recorded and returns before
        // the written and unchanged counts.
        if (adopt) {
            call.console.print(
                QStringLiteral("%1 profiles recorded as they are, none changed: the next run "
                               "makes them what the sheet makes\n")
                    .arg(outcome.adopted));
            return Success;
        }
        // A missing lock does not undo the run: the profiles are written by now, and the problem
        // is only reported.
        if (!outcome.lockProblem.isEmpty())
            call.console.error(QStringLiteral("the profiles are written without a lock: %1.")
                                   .arg(outcome.lockProblem));
        // With 3 profiles changed and 9 as before, the line reads "3 written, 9 unchanged".
        QString summary =
            QStringLiteral("%1 written, %2 unchanged").arg(outcome.written).arg(outcome.unchanged);
        // Profiles without a row do not make the run fail. They are named because a later round
        // over the whole folder would send them as well.
        if (!plan.filesWithoutRow.isEmpty())
            summary += QStringLiteral("; no row for %1 (kept; a vessel renamed in the sheet "
                                      "keeps its old profile, which a round over %2 sends too)")
                           .arg(plan.filesWithoutRow.join(QStringLiteral(", ")), folderPath);
        call.console.print(summary + QLatin1Char('\n'));
        return Success;
    }
};
} // namespace

// FleetCommand is in an unnamed namespace, so other files can get it only through this function.
// The caller owns the command.
std::unique_ptr<Command> makeFleetCommand() {
    return std::make_unique<FleetCommand>();
}

} // namespace cli
