// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheet_output.h"

#include "sheet_pages.h"

#include <QFileDialog>

// Asks for a file and writes the sheets there as a PDF on the default paper; a cancelled dialog
// gives an empty path, and nothing is written.
void outputSheets(QWidget* parent, const QList<CommissioningSheet>& sheets,
                  const QString& suggestedPdf) {
    const QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Print sheets"),
                                                      suggestedPdf, QStringLiteral("PDF (*.pdf)"));
    if (!path.isEmpty())
        saveSheetsPdf(sheets, path, pageSizeOf(defaultPaper()));
}
