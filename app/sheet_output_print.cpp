// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheet_output.h"

#include "sheet_pages.h"

#include <QPrintDialog>
#include <QPrinter>

// A printer is the usual choice: the dialog opens on the system's default
// printer, with "Print to File (PDF)" beside it, suggestedPdf not needed.
void outputSheets(QWidget* parent, const QList<CommissioningSheet>& sheets, const QString&) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(sheetPageLayout(pageSizeOf(defaultPaper())));
    printer.setDocName(QStringLiteral("Commissioning sheets"));
    printer.setCreator(sheetProgramLine());
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Print sheets"));
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        saveSheetsPdf(sheets, printer.outputFileName(), printer.pageLayout().pageSize());
        return;
    }
    warnOfMissingLetters(paintSheets(sheets, printer));
}
