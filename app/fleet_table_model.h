// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "fleet_making.h"
#include "fleet_planner.h"
#include "fleet_sheet.h"
#include "settings_file.h"

#include <QAbstractTableModel>
#include <QHash>

#include <memory>
#include <optional>
#include <vector>

// The vessels of a fleet's sheet as a table, one row a row of the sheet
// after its header, over the fleet library: the sheet is kept as it was read
// (its form, its columns, its blank rows), every edit goes into its cells,
// and after each edit the library's planner plans again the rows the edit
// touched, so that each cell's check, each row's problems and each
// profile's state are the library's. A row's profile is made and compared
// with the folder when the view first shows the row.
//
// Its columns: the name; the MMSI with its kind and flag; the ATIS identity,
// the band and the mode; the row's other cells (the vessel's own values, and
// columns that are no key); the notes; the profile's state; the last send
// from the record; and the row's problems in words. An identity, band or
// mode cell left empty shows the base's value, which the vessel gets.
class FleetTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class ColumnKind {
        Name,
        Mmsi,
        Atis,
        Band,
        Mode,
        Cell,
        Notes,
        Profile,
        LastSend,
        Problems
    };
    struct Column {
        ColumnKind kind;
        QString key;          // the sheet's key of the column; empty for Profile and after
        int sheetColumn = -1; // its column in the sheet; -1 while the sheet has none
    };

    explicit FleetTableModel(QObject* parent = nullptr);

    // The fleet of base and sheet, its profiles in folder. Throws SheetError
    // when the sheet's header cannot be used, FileError when the folder's
    // files cannot be read.
    void setFleet(const SettingsDocument& base, Sheet sheet, const QString& folder,
                  const FleetSources& sources);
    // A new base (after it was edited): the plan is made again, the edits
    // of the sheet kept.
    void setBase(const SettingsDocument& base);
    // The last line of the record for each file ("vessels/aurora.json"):
    // the time and the outcome, shown in the last-send column.
    void setLastSends(QHash<QString, QString> lastSends);
    // Looks at the folder again: after the profiles were written, or
    // changed outside. Throws FileError when the record cannot be read.
    void replan();

    const Sheet& sheet() const { return *sheet_; }
    // The whole plan, as planFleet makes it of the sheet as edited, kept
    // until the next edit or replan. Throws FileError when a profile cannot
    // be read.
    const FleetPlan& plan() const;
    const std::vector<Column>& columns() const { return columns_; }
    // Edited since the fleet was set or saved.
    bool isModified() const { return modified_; }
    void setModified(bool modified) { modified_ = modified; }

    // The vessel of a table row, or null for a row that makes none (blank,
    // or refused).
    const FleetVessel* vesselOf(int row) const;
    // The problems of a table row, each in words with its place.
    QStringList rowProblems(int row) const;
    // The problems of the base, and of the sheet as a whole.
    QStringList fleetProblems() const;
    // The problem of one cell, when the sheet's rules refuse its value.
    std::optional<QString> cellProblem(const QModelIndex& index) const;

    // Adds an empty row at the end; returns its table row.
    int addVessel();
    // Removes the table row.
    void removeVessel(int row);
    // Adds a column for key (a key of a profile, or notes) at the end of the
    // sheet; nothing when the sheet has it already. Returns the problem when
    // the key is none.
    std::optional<QString> addColumn(const QString& key);
    // The table column that shows key; -1 for none.
    int columnOfKey(const QString& key) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    // A cell took a value typed into it.
    void cellEdited(const QModelIndex& index);

private:
    void makeColumns();
    // The sheet's cell of a table row and sheet column, "" past the row's end.
    QString cell(int row, int sheetColumn) const;
    QString shownValue(int row, const Column& column) const;
    QString profileState(int row) const;
    // Gives the sheet a column for key, each row a cell in it; its index.
    int addSheetColumn(const QString& key);
    // After a change: every row shown again.
    void showChanges();

    std::unique_ptr<Sheet> sheet_;
    std::unique_ptr<FleetPlanner> planner_; // over *sheet_; null until a fleet is set
    mutable std::optional<FleetPlan> plan_; // plan(), until the next change
    std::vector<Column> columns_;
    QHash<QString, QString> lastSends_;
    bool modified_ = false;
};
