// SPDX-License-Identifier: GPL-3.0-or-later
// The fleet window's sheet: reading the fleet, editing the vessels, and
// saving the sheet and the profiles as `veskal-cli fleet` makes them.
#include "fleet_window.h"

#include "announcement.h"
#include "bounded_read.h"

#include "dialogs.h"
#include "fleet_table_model.h"
#include "profile_fields.h"
#include "veskal_application.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>

namespace {
const QString Title = QStringLiteral("Veskal Fleet");

} // namespace

// Reads the sheet as the default encoding first and asks only when that read throws
// SheetEncodingError. An empty result means the user declined, so callers stop quietly. Other
// failures, including one from the second read, leave as exceptions for the caller to handle.
std::optional<Sheet> FleetWindow::readSheetAsking(const QString& path) {
    try {
        return readSheetFile(path);
    } catch (const SheetEncodingError& notUtf8) {
        // What spreadsheets on Windows write as plain "CSV": read in the
        // code page they write it in, and written back in it at Save.
        const QString question =
            QStringLiteral("%1\n\nRead it as Windows-1252 text, as Excel's \"CSV (Comma "
                           "delimited)\" and LibreOffice on Windows write it? Save writes it back "
                           "the same way.")
                .arg(QString::fromStdString(notUtf8.what()));
        if (QMessageBox::question(this, Title, question) != QMessageBox::Yes)
            return std::nullopt;
        return readSheetFile(path, SheetEncoding::Windows1252);
    }
}

// Works on the folder passed in and leaves fleet_ alone. Base and sheet are both read before the
// model is touched, so a failed read or a No to the encoding question leaves the table as it was.
// Returns false just for that No.
bool FleetWindow::readFleet(const FleetFolder& fleet) {
    const SettingsDocument base = fleet.readBase();
    std::optional<Sheet> sheet = readSheetAsking(fleet.sheetPath());
    if (!sheet)
        return false;
    Vessels->setFleet(base, std::move(*sheet), fleet.vesselsPath(),
                      {fleet.basePath(), fleet.sheetPath()});
    fitColumns();
    showStatus(QString());
    return true;
}

void FleetWindow::reloadBase() {
    // The base is read before setBase is entered: if the read throws, the model keeps the base it
    // had and the status below is not shown. The sheet is not passed, so unsaved edits need no
    // question here.
    Vessels->setBase(fleet_.readBase());
    showStatus(QStringLiteral("The base was read again."));
}

// Puts text, if there is one, above the model's current fleet problems. An empty text therefore
// still refreshes the problem lines. Only text goes to the announcement; the problems are shown
// but not spoken.
void FleetWindow::showStatus(const QString& text) {
    QStringList lines;
    if (!text.isEmpty())
        lines << text;
    lines << Vessels->fleetProblems();
    FleetStatus->setText(lines.join(QLatin1Char('\n')));
    statusShowsCell_ = false;
    announcement_->say(text);
}

// Asks what to do with unsaved edits before something replaces them. True means the caller may go
// on; false means it must leave the sheet alone.
bool FleetWindow::settleEdits() {
    if (!Vessels->isModified())
        return true;
    QMessageBox box(QMessageBox::Question, Title,
                    QStringLiteral("The sheet has changes that are not saved."),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::Save);
    const int answer = box.exec();
    if (answer == QMessageBox::Save) {
        saveFleetClick();
        // The flag is cleared as soon as the sheet itself is written, so this is true even where
        // saveFleetClick then made no profile. If the sheet was not written, the flag is still set
        // and the caller is held back.
        return !Vessels->isModified();
    }
    // Only the answer Discard discards: a box that the session's end took
    // away got none.
    if (answer != QMessageBox::Discard)
        return false;
    Vessels->setModified(false);
    return true;
}

// The sheet first, in the form it was read in: the user's typing is kept
// even where the profiles are refused. Then the profiles, with the refusals
// of `veskal-cli fleet`, and for hand edits its --force only when asked.
void FleetWindow::saveFleetClick() {
    Vessels->replan();
    // The plan is used until the summary is complete, so the replan that follows the write must
    // stay after its last use.
    const FleetPlan& plan = Vessels->plan();
    writeSheet();
    // Checked with no override, so that hand edits and record faults come back as verdicts to ask
    // about. The first two phrases name buttons of the record fault box below; change the wording
    // in both places together.
    const FleetSaveCheck check =
        checkFleetSave(plan, FleetOverride::None,
                       {QStringLiteral("press Keep the profiles as they are"),
                        QStringLiteral("press Overwrite"), QStringLiteral("save again")});
    if (check.verdict == FleetSaveCheck::Verdict::Refused) {
        showStatus(QStringLiteral("The sheet is saved; no profile was made."));
        showErrorBox(
            QStringLiteral("The sheet is saved, but no profile was made: %1").arg(check.message));
        return;
    }
    // Stays None when the check raised no question. Each box below either sets it from an explicit
    // answer or returns before any profile is written.
    FleetOverride override = FleetOverride::None;
    if (check.verdict == FleetSaveCheck::Verdict::RecordFault) {
        QMessageBox box(QMessageBox::Warning, Title, check.message, QMessageBox::NoButton, this);
        QPushButton* adopt = box.addButton(QStringLiteral("&Keep the profiles as they are"),
                                           QMessageBox::AcceptRole);
        QPushButton* overwriteThem =
            box.addButton(QStringLiteral("&Overwrite"), QMessageBox::DestructiveRole);
        QPushButton* cancel = box.addButton(QMessageBox::Cancel);
        box.setDefaultButton(cancel);
        box.setEscapeButton(static_cast<QAbstractButton*>(cancel));
        box.exec();
        // Only an answer changes anything: a box that the session's end took
        // away got none.
        if (box.clickedButton() == static_cast<QAbstractButton*>(adopt))
            override = FleetOverride::Adopt;
        else if (box.clickedButton() == static_cast<QAbstractButton*>(overwriteThem))
            override = FleetOverride::Force;
        else {
            showStatus(QStringLiteral("The sheet is saved; no profile was written."));
            return;
        }
    }
    if (check.verdict == FleetSaveCheck::Verdict::HandEdits) {
        QStringList texts;
        for (const FleetVessel* vessel : check.vessels)
            texts << handChangeText(*vessel);
        QMessageBox box(QMessageBox::Warning, Title,
                        QStringLiteral("%1\n\nOverwrite these hand edits? To keep their values "
                                       "instead, put them into the vessel's row and save again.")
                            .arg(texts.join(QLatin1Char('\n'))),
                        QMessageBox::NoButton, this);
        QPushButton* keep = box.addButton(QStringLiteral("&Keep them"), QMessageBox::RejectRole);
        QPushButton* overwriteThem =
            box.addButton(QStringLiteral("&Overwrite"), QMessageBox::DestructiveRole);
        box.setDefaultButton(keep);
        box.setEscapeButton(static_cast<QAbstractButton*>(keep));
        box.exec();
        // Only the answer Overwrite overwrites: a box that the session's end
        // took away got none.
        if (box.clickedButton() != static_cast<QAbstractButton*>(overwriteThem)) {
            showStatus(QStringLiteral("The sheet is saved; no profile was written."));
            return;
        }
        override = FleetOverride::Force;
    }
    const FleetWriteOutcome outcome = writeFleet(plan, override);
    // With 2 written and 5 unchanged this gives "Saved: 2 written, 5 unchanged". The additions
    // below bring their own separators, and the closing full stop is added once, in the showStatus
    // call.
    QString summary = override == FleetOverride::Adopt
                          ? QStringLiteral("Saved: %1 profiles recorded as they are, none changed")
                                .arg(outcome.adopted)
                          : QStringLiteral("Saved: %1 written, %2 unchanged")
                                .arg(outcome.written)
                                .arg(outcome.unchanged);
    if (!plan.filesWithoutRow.isEmpty())
        summary += QStringLiteral("; no row for %1 (kept)")
                       .arg(plan.filesWithoutRow.join(QStringLiteral(", ")));
    if (!outcome.lockProblem.isEmpty())
        summary += QStringLiteral(". The profiles were written without a lock: %1")
                       .arg(outcome.lockProblem);
    // Planned again before showStatus, which appends the model's problems: they then come from a
    // plan made after the write.
    Vessels->replan();
    showStatus(summary + QLatin1Char('.'));
}

void FleetWindow::writeSheet() {
    fleet_.writeSheet(Vessels->sheet());
    // Cleared only once the write has returned. If it throws, the edits stay marked as unsaved and
    // the next Save or close still knows of them.
    Vessels->setModified(false);
}

// Saves the sheet without asking anything and without making profiles, which lets it run at the
// session's end. Does nothing when no folder is open or nothing has changed.
void FleetWindow::saveSheetEdits() {
    if (fleet_.path.isEmpty() || !Vessels->isModified())
        return;
    writeSheet();
    showStatus(QStringLiteral("The sheet is saved; Save makes the profiles."));
}

void FleetWindow::importSheetClick() {
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Import a sheet"), fleet_.path,
        QStringLiteral("CSV sheets (*.csv *.txt *.tsv);;All files (*)"));
    // A cancelled file dialog gives an empty path, so the question about unsaved edits comes only
    // once a file is chosen. It must come before the import, which replaces the rows.
    if (!path.isEmpty() && settleEdits())
        runHandler([&] { importSheet(path); });
}

void FleetWindow::importSheet(const QString& path) {
    std::optional<Sheet> sheet = readSheetAsking(path);
    if (!sheet)
        return;
    // The imported rows replace the sheet's, to be saved as vessels.csv in
    // the form the import was read in.
    sheet->name = fleet_.sheetPath();
    Vessels->setFleet(fleet_.readBase(), std::move(*sheet), fleet_.vesselsPath(),
                      {fleet_.basePath(), fleet_.sheetPath()});
    // Nothing is on disk yet. This mark makes settleEdits ask, lets saveSheetEdits write the rows,
    // and keeps a send round from starting until they are saved.
    Vessels->setModified(true);
    fitColumns();
    showStatus(QStringLiteral("%1 imported: press Save to keep it as vessels.csv and make the "
                              "profiles.")
                   .arg(QDir::toNativeSeparators(path)));
}

void FleetWindow::addVesselClick() {
    const int row = Vessels->addVessel();
    const QModelIndex name = Vessels->index(row, 0);
    VesselTable->setCurrentIndex(name);
    VesselTable->setFocus();
    VesselTable->edit(name);
}

void FleetWindow::deleteVesselClick() {
    const int row = VesselTable->currentIndex().row();
    // With no current cell the index is invalid and its row is -1.
    if (row < 0) {
        showMessage(QStringLiteral("Choose the vessel's row first."));
        return;
    }
    const QString name = Vessels->index(row, 0).data(Qt::EditRole).toString();
    // Row numbers are shown from 1, so an unnamed vessel in model row 0 is asked about as "row 1".
    // In the other text one arg call fills both places of %1.
    const QString question =
        name.isEmpty()
            ? QStringLiteral("Delete row %1 from the sheet?").arg(row + 1)
            : QStringLiteral("Delete %1 from the sheet?\n\nIts profile vessels/%1.json stays in "
                             "the folder until you delete it.")
                  .arg(name);
    if (QMessageBox::question(this, Title, question) != QMessageBox::Yes)
        return;
    Vessels->removeVessel(row);
    VesselTable->setFocus();
}

void FleetWindow::addColumnClick() {
    QStringList keys{QStringLiteral("notes")};
    // Offers the profile keys that have no column yet, or whose column has no place in the sheet
    // (sheetColumn below 0). The test for a missing column must come first: its -1, cast to
    // size_t, would index far outside the columns.
    for (const ProfileField& field : profileFields())
        if (Vessels->columnOfKey(field.key) < 0 ||
            Vessels->columns()[static_cast<std::size_t>(Vessels->columnOfKey(field.key))]
                    .sheetColumn < 0)
            keys << field.key;
    bool ok = false;
    // The list is editable, so the key may be typed freely and addColumn has to judge it. It
    // returns the problem's text, or nothing when the column was added.
    const QString key = QInputDialog::getItem(
        this, Title, QStringLiteral("The key of the new column, such as channel.7 or band:"), keys,
        0, true, &ok);
    if (!ok || key.trimmed().isEmpty())
        return;
    if (const std::optional<QString> problem = Vessels->addColumn(key)) {
        showMessage(*problem);
        return;
    }
    // Looked up trimmed and in lower case: " Channel.7 " is sought as "channel.7".
    const int column = Vessels->columnOfKey(key.trimmed().toLower());
    fitColumns();
    VesselTable->setFocus();
    // An empty table has no cell to go to. With rows but no current cell, row() is -1 and max
    // makes it the first row; otherwise the user stays in the same row, moved to the new column.
    if (column >= 0 && Vessels->rowCount() > 0)
        VesselTable->setCurrentIndex(
            Vessels->index(std::max(0, VesselTable->currentIndex().row()), column));
}
