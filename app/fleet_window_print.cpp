// SPDX-License-Identifier: GPL-3.0-or-later
// The fleet window's commissioning sheets: "Print sheets…" for the selected
// vessels, from the folder's record.
#include "fleet_window.h"

#include "dialogs.h"
#include "fleet_table_model.h"
#include "settings_file.h"
#include "sheet_output.h"
#include "sheet_pages.h"

#include <QItemSelectionModel>
#include <QTableView>

#include <set>

void FleetWindow::printSheetsClick() {
    std::set<int> rows;
    for (const QModelIndex& index : VesselTable->selectionModel()->selectedIndexes())
        rows.insert(index.row());
    QStringList files;
    for (int row : rows)
        if (const FleetVessel* vessel = Vessels->vesselOf(row))
            files << vessel->path;
    if (files.isEmpty()) {
        showMessage(QStringLiteral("Select the vessels to print the sheets of (Ctrl+A selects "
                                   "them all)."));
        return;
    }
    // The sheets describe the profiles as sent; a vessel the record does
    // not show as sent, or changed since, is refused, naming it.
    const QList<CommissioningSheet> sheets = commissioningSheets(files, fleet_.recordPath());
    outputSheets(this, sheets, fleet_.path + QStringLiteral("/commissioning-sheets.pdf"));
}

void saveSheetsPdf(const QList<CommissioningSheet>& sheets, const QString& path,
                   const QPageSize& pageSize) {
    const SheetsPdf pdf = sheetsPdf(sheets, pageSize);
    saveFileBytes(path, pdf.bytes);
    warnOfMissingLetters(pdf.missingLetters);
}

void warnOfMissingLetters(const QStringList& texts) {
    if (const QString warning = missingLettersWarning(texts); !warning.isEmpty())
        showMessage(warning);
}
