// SPDX-License-Identifier: GPL-3.0-or-later
#include "command.h"
#include "files.h"

#include "send_round.h"
#include "settings_file.h"
#include "sheet_pages.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <stdexcept>

namespace cli {
namespace {
// Whether two names lead to one file (through links too, when both exist).
bool sameFile(const QString& one, const QString& other) {
    const QFileInfo a(one), b(other);
    // canonicalFilePath() follows links and is empty for a file that does not exist. Without the
    // test for both, two different missing files would compare as equal.
    if (a.exists() && b.exists())
        return a.canonicalFilePath() == b.canonicalFilePath();
    // With one of them missing, the absolute paths are compared as text, links not followed. From
    // /home/a, "x/../out.pdf" and "out.pdf" both become /home/a/out.pdf and count as one file.
    return QDir::cleanPath(a.absoluteFilePath()) == QDir::cleanPath(b.absoluteFilePath());
}

// report PROFILE|FOLDER... --log LOG -o OUT: the commissioning sheet of
// each radio a round sent, one page each, as a PDF.
class ReportCommand : public Command {
public:
    // run() looks the options up by the long names given here: log, output and paper.
    ReportCommand() {
        name = QStringLiteral("report");
        syntax = QStringLiteral("PROFILE|FOLDER... --log LOG -o OUT");
        summary = QStringLiteral("The commissioning sheets of the radios sent, as a PDF.");
        description = QStringLiteral(
            "Writes a commissioning sheet for each PROFILE into the PDF file OUT, one page each, "
            "to print or to mail to the skipper: the vessel's name, the MMSI with its kind and "
            "flag, the ATIS identity, band and mode, the private channels in use with frequency "
            "and power, when the frame was handed to which port and its SHA-256, lines for the "
            "technician's name, the date and a signature, and the program's name and version. "
            "The sending is the last line of LOG that records the profile as sent (the log of "
            "send --log, or a fleet folder's commissioning.csv). A FOLDER stands for its "
            "profiles in the order send takes them. A profile LOG does not show as sent, or one "
            "changed since (its frame is not the frame LOG shows sent), is refused, naming it, "
            "and no sheet is written. Needs no display.");
        arguments = {{QStringLiteral("PROFILE"), QStringLiteral("A settings image or a text "
                                                                "profile that a round sent.")},
                     {QStringLiteral("FOLDER"), QStringLiteral("A folder of profiles.")}};
        options = {{{QStringLiteral("log")},
                    QStringLiteral("LOG"),
                    QStringLiteral("The record of the rounds: commissioning.csv.")},
                   {{QStringLiteral("o"), QStringLiteral("output")},
                    QStringLiteral("OUT"),
                    QStringLiteral("The PDF file to write; - for standard output.")},
                   {{QStringLiteral("paper")},
                    QStringLiteral("SIZE"),
                    QStringLiteral("a4 or letter. The default is the paper of the locale's "
                                   "country: letter in the United States, Canada, Mexico and "
                                   "the Philippines, among others, a4 elsewhere.")}};
        // Only the least is set, since any number of profiles and folders may follow. run() sets
        // no limit of its own either.
        leastArguments = 1;
    }

    // The command line is checked first, then the sheets are gathered, drawn into a PDF in memory,
    // and written last. An error on the way is thrown before OUT is touched.
    int run(Call& call) const override {
        const QString log = call.required(QStringLiteral("log"));
        const QString out = call.required(QStringLiteral("output"));
        // The locale's paper holds unless --paper names another; an unknown name is refused and
        // does not fall back to this default.
        Paper paper = defaultPaper();
        if (call.isSet(QStringLiteral("paper"))) {
            const std::optional<Paper> named = paperNamed(call.value(QStringLiteral("paper")));
            if (!named)
                throw UsageError(QStringLiteral("Unknown paper '%1': give a4 or letter.")
                                     .arg(call.value(QStringLiteral("paper")))
                                     .toStdString());
            paper = *named;
        }
        // Folders are replaced by their profiles here, with the function send uses too, so the
        // pages come in the order of the round. The checks below therefore also see the files
        // inside a folder.
        const QStringList files = roundFiles(call.positional());
        // The sending is looked up in LOG by profile, and bytes from standard input have no file
        // name to look for.
        if (files.contains(QStringLiteral("-")))
            throw UsageError("A sheet is of a profile a round sent: name its file, not -.");
        // A slip of the command line must not put a PDF over a profile or
        // the record.
        if (!isStandardStream(out))
            for (const QString& file : files + QStringList{log})
                if (sameFile(file, out))
                    throw UsageError(QStringLiteral("OUT \"%1\" is %2, which report reads: name "
                                                    "another file for the PDF.")
                                         .arg(out, file)
                                         .toStdString());
        // The list is complete before any drawing starts: one profile that LOG does not show as
        // sent stops the report, and no PDF with fewer pages appears.
        const QList<CommissioningSheet> sheets = commissioningSheets(files, log);

        // Qt needs a QGuiApplication for fonts and for drawing text. The local variable keeps it
        // alive while sheetsPdf() works and until the method ends.
        const std::unique_ptr<QGuiApplication> application = guiForCommandLine();
        const SheetsPdf pdf = sheetsPdf(sheets, pageSizeOf(paper));
        // Letters the fonts lack are only warned of; the PDF is still written. The warning goes to
        // standard error, so with OUT as "-" standard output carries nothing but the PDF.
        if (const QString warning = missingLettersWarning(pdf.missingLetters); !warning.isEmpty())
            call.console.error(warning);
        // The PDF goes out as raw bytes. On Windows this relies on prepareProcess() having set
        // standard output to binary, or line ends within the PDF would be changed.
        if (isStandardStream(out)) {
            call.console.out(pdf.bytes);
            return Success;
        }
        // Replaced as the settings are: a failed write leaves the old file.
        saveFileBytes(out, pdf.bytes);
        return Success;
    }
};
} // namespace

// Gives the caller a new command to own; the class itself cannot be seen outside this file.
std::unique_ptr<Command> makeReportCommand() {
    return std::make_unique<ReportCommand>();
}

} // namespace cli
