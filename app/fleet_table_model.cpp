// SPDX-License-Identifier: GPL-3.0-or-later
#include "fleet_table_model.h"

#include "mmsi_identity.h"
#include "profile_fields.h"
#include "strict_json.h"

#include <QBrush>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QPalette>

namespace {
// Shows the rows of a sheet as a Qt table and puts edits back into it. The sheet holds the text,
// the planner built over it gives header, vessels and problems, and the columns link each shown
// column to a sheet column or to none. A change goes first into the sheet, then to the planner by
// sheet row, and last to the view, because the view reads both while it repaints. The cached whole
// plan is dropped at each such change and made again when asked for. Table rows count from 0 after
// the header, while the planner's calls take sheet rows.
const QString NameKey = QStringLiteral("name");
const QString NotesKey = QStringLiteral("notes");

// The columns of their own, before the row's other cells.
struct FixedColumn {
    FleetTableModel::ColumnKind kind;
    const char* key;
    const char* heading;
};
// headerData finds a heading here by the number of its ColumnKind, so the order must be that of
// the enum's first five values: Mode is 4 and reads the fifth entry.
constexpr FixedColumn Leading[] = {
    {FleetTableModel::ColumnKind::Name, "name", "Name"},
    {FleetTableModel::ColumnKind::Mmsi, "mmsi", "MMSI"},
    {FleetTableModel::ColumnKind::Atis, "atis-mmsi", "ATIS identity"},
    {FleetTableModel::ColumnKind::Band, "band", "Band"},
    {FleetTableModel::ColumnKind::Mode, "mode", "Mode"},
};

// A table row's row in the sheet: the header is the sheet's first.
std::size_t sheetRowOf(int row) {
    // Table row 0 is sheet row 1. The planner's calls take this number too, so a table row passed
    // to them as it is would name the vessel above.
    return static_cast<std::size_t>(row) + 1;
}
} // namespace

// The empty sheet keeps sheet_ from being null, so that rowCount and sheet() work before a fleet
// is set. planner_ stays null until then.
FleetTableModel::FleetTableModel(QObject* parent)
    : QAbstractTableModel(parent), sheet_(std::make_unique<Sheet>()) {}

// Replaces sheet, planner and columns together. The last sends are not touched; the caller sets
// them anew for the new folder.
void FleetTableModel::setFleet(const SettingsDocument& base, Sheet sheet, const QString& folder,
                               const FleetSources& sources) {
    // Planned before anything changes: a sheet that cannot be used leaves
    // the table as it was.
    auto kept = std::make_unique<Sheet>(std::move(sheet));
    // The planner is made over the sheet on the heap, whose address stays the same when the
    // pointer moves into sheet_ below.
    auto planner = std::make_unique<FleetPlanner>(base, *kept, folder, sources);
    beginResetModel();
    // The old planner goes before the old sheet it was made over; the other way round it would
    // outlive that sheet for a moment.
    planner_ = std::move(planner);
    sheet_ = std::move(kept);
    plan_.reset();
    modified_ = false;
    makeColumns();
    endResetModel();
}

void FleetTableModel::setBase(const SettingsDocument& base) {
    if (!planner_)
        return;
    // Dropped before the planner changes, so that no plan of the old base can be handed out
    // afterwards.
    plan_.reset();
    planner_->setBase(base);
    showChanges();
}

void FleetTableModel::setLastSends(QHash<QString, QString> lastSends) {
    // The keys must have the form shownValue looks up, "vessels/" and the file name. No plan
    // depends on them, so only the cells are shown again.
    lastSends_ = std::move(lastSends);
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void FleetTableModel::replan() {
    if (!planner_)
        return;
    // The cached plan goes first: if reading the folder throws, the next plan() asks the planner
    // again instead of returning what was known before.
    plan_.reset();
    planner_->readFolderAgain();
    showChanges();
}

const FleetPlan& FleetTableModel::plan() const {
    // Made at the first call after a change. If the planner throws, plan_ stays empty and the next
    // call tries again. The reference returned holds only until the next change resets plan_.
    if (!plan_)
        plan_ = planner_ ? planner_->plan() : FleetPlan();
    return *plan_;
}

void FleetTableModel::showChanges() {
    // The whole table, not the edited cell alone: the profile state and the problems are worked
    // out from the row's other cells. Without rows there is no last index to name.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    emit headerDataChanged(Qt::Vertical, 0, std::max(0, rowCount() - 1));
}

// Builds the shown order: the five leading columns, the sheet's other columns, the notes, then the
// three that are worked out. A sheet with the header name,mmsi,atis-mmsi,notes gives Name 0, Mmsi
// 1, Atis 2, Band and Mode -1 and Notes 3, with no Cell column between. Call it again whenever the
// sheet's columns change otherwise than through setData.
void FleetTableModel::makeColumns() {
    columns_.clear();
    const std::vector<SheetColumn>& header = planner_->header().columns;
    std::vector<bool> taken(header.size(), false);
    const auto sheetColumnOf = [&](const QString& key) {
        for (std::size_t c = 0; c < header.size(); ++c)
            if (header[c].role != SheetColumn::Role::Ignored && header[c].key == key) {
                // A column found here is marked, so that the loop over the rest does not show it a
                // second time. The first column with the key wins.
                taken[c] = true;
                return static_cast<int>(c);
            }
        return -1;
    };
    for (const FixedColumn& fixed : Leading)
        columns_.push_back(
            {fixed.kind, QLatin1String(fixed.key), sheetColumnOf(QLatin1String(fixed.key))});
    // Looked up before the other cells are listed, though shown after them; otherwise the notes
    // would also appear as a Cell column.
    const int notes = sheetColumnOf(NotesKey);
    // A column that is no key is still shown if it has a heading; one with neither is left out.
    for (std::size_t c = 0; c < header.size(); ++c)
        if (!taken[c] &&
            !(header[c].role == SheetColumn::Role::Ignored && header[c].heading.isEmpty()))
            columns_.push_back({ColumnKind::Cell, header[c].key, static_cast<int>(c)});
    columns_.push_back({ColumnKind::Notes, NotesKey, notes});
    columns_.push_back({ColumnKind::Profile, {}, -1});
    columns_.push_back({ColumnKind::LastSend, {}, -1});
    columns_.push_back({ColumnKind::Problems, {}, -1});
}

const FleetVessel* FleetTableModel::vesselOf(int row) const {
    if (!planner_ || row < 0 || row >= rowCount())
        return nullptr;
    // Asks for this one row instead of going through plan(), which would make every vessel's
    // profile just to paint a few rows.
    return planner_->vessel(static_cast<int>(sheetRowOf(row)));
}

QStringList FleetTableModel::rowProblems(int row) const {
    QStringList messages;
    if (!planner_ || row < 0 || row >= rowCount())
        return messages;
    // Joins three sources: what the planner finds in the row, a profile that could not be read,
    // and a profile changed by hand. The last is built here, with the sheet's name and the
    // vessel's line.
    for (const FleetProblem& problem : planner_->problems(static_cast<int>(sheetRowOf(row))))
        messages << problem.message;
    if (const QString unread = planner_->readProblem(static_cast<int>(sheetRowOf(row)));
        !unread.isEmpty())
        messages << unread;
    if (const FleetVessel* vessel = vesselOf(row);
        vessel && vessel->state == VesselState::ChangedByHand)
        messages << QStringLiteral("%1, line %2: %3")
                        .arg(sheet_->name)
                        .arg(vessel->line)
                        .arg(handChangeText(*vessel));
    return messages;
}

namespace {
// Whether the record's folder holds any profile.
bool holdsProfiles(const FleetRecordReading& record) {
    // Only files directly in that folder count. A folder that does not exist lists nothing and so
    // holds none.
    const QDir folder = QFileInfo(record.path).dir();
    return !folder.entryList({QStringLiteral("*.json")}, QDir::Files).isEmpty();
}
} // namespace

QStringList FleetTableModel::fleetProblems() const {
    QStringList messages;
    if (!planner_)
        return messages;
    for (const FleetProblem& problem : planner_->baseProblems())
        messages << problem.message;
    // A record that cannot be trusted beside profiles: said at once, not
    // only when Save would change one of them.
    const FleetRecordReading& record = planner_->record();
    // A record that is not sound goes unmentioned while its place is usable and no profile lies
    // beside it. An unusable place is reported even without profiles.
    if (!record.sound() && (!record.placeUsable() || holdsProfiles(record)))
        messages << QStringLiteral("%1, the record of the profiles fleet wrote, %2: Save asks "
                                   "before it changes any profile")
                        .arg(QDir::toNativeSeparators(record.path), record.reason);
    return messages;
}

std::optional<QString> FleetTableModel::cellProblem(const QModelIndex& index) const {
    if (!index.isValid())
        return std::nullopt;
    const Column& column = columns_[static_cast<std::size_t>(index.column())];
    // A column the sheet lacks has no cell to refuse; its index of -1 must not reach the header's
    // columns below.
    if (column.sheetColumn < 0)
        return std::nullopt;
    const QString& heading =
        planner_->header().columns[static_cast<std::size_t>(column.sheetColumn)].heading;
    // Problems name their column by its heading as written in the sheet, not by its key. Those
    // that do not refuse the value are passed over here and appear only among the row's problems.
    for (const FleetProblem& problem :
         planner_->problems(static_cast<int>(sheetRowOf(index.row()))))
        if (problem.column == heading && problem.refuses())
            return problem.message;
    return std::nullopt;
}

QString FleetTableModel::cell(int row, int sheetColumn) const {
    if (sheetColumn < 0)
        return QString();
    // A row may be shorter than the header: value() gives an empty string past its end. The row
    // itself is not checked and must be one of the table's.
    return sheet_->rows[sheetRowOf(row)].cells.value(sheetColumn);
}

QString FleetTableModel::shownValue(int row, const Column& column) const {
    const QString own = cell(row, column.sheetColumn);
    const FleetVessel* vessel = vesselOf(row);
    switch (column.kind) {
    case ColumnKind::Mmsi: {
        // The MMSI the vessel gets, with what its digits say.
        const QString digits = vessel ? fieldValueText(vessel->document.image, column.key) : own;
        const QString description = mmsiDescription(digits);
        return description.isEmpty() ? digits : QStringLiteral("%1 (%2)").arg(digits, description);
    }
    case ColumnKind::Atis:
    case ColumnKind::Band:
    case ColumnKind::Mode:
        // Here the row's own text wins, and the profile's value fills in only for an empty cell.
        return own.isEmpty() && vessel ? fieldValueText(vessel->document.image, column.key) : own;
    case ColumnKind::Profile:
        return profileState(row);
    case ColumnKind::LastSend:
        return vessel ? lastSends_.value(QStringLiteral("vessels/") + vessel->fileName) : QString();
    case ColumnKind::Problems:
        return rowProblems(row).join(QLatin1Char('\n'));
    case ColumnKind::Name:
    case ColumnKind::Cell:
    case ColumnKind::Notes:
        break;
    }
    return own;
}

QString FleetTableModel::profileState(int row) const {
    const FleetVessel* vessel = vesselOf(row);
    if (!vessel)
        return QString();
    // Asked before the state, so that a profile that cannot be read is never shown as new or
    // changed.
    if (!planner_->readProblem(static_cast<int>(sheetRowOf(row))).isEmpty())
        return QStringLiteral("unreadable");
    switch (vessel->state) {
    case VesselState::New:
        return QStringLiteral("new");
    case VesselState::ChangedByHand:
        return QStringLiteral("changed by hand");
    // Without a record of it, a profile that would not change falls through to "as fleet wrote it"
    // below.
    case VesselState::Unrecorded:
        if (vessel->changes())
            return QStringLiteral("changed, not in the record");
        break;
    case VesselState::AsWritten:
        break;
    }
    return vessel->changes() ? QStringLiteral("changed") : QStringLiteral("as fleet wrote it");
}

int FleetTableModel::rowCount(const QModelIndex& parent) const {
    // A table's cells have no children, hence 0 under any parent. A sheet without even a header
    // would otherwise count -1 rows.
    if (parent.isValid() || sheet_->rows.empty())
        return 0;
    return static_cast<int>(sheet_->rows.size()) - 1;
}

int FleetTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant FleetTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const Column& column = columns_[static_cast<std::size_t>(index.column())];
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
        return shownValue(row, column);
    case Qt::EditRole:
        // The editor opens on the row's own text, not on the shown value: a band taken from the
        // base is edited from an empty field, so leaving it does not copy the base's value into
        // the sheet.
        return cell(row, column.sheetColumn);
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole: {
        // What is wrong, where a screen reader and the pointer find it: at
        // the cell refused, and for the whole row at its name.
        if (const std::optional<QString> problem = cellProblem(index))
            return *problem;
        // Reached only when the cell itself is not refused, so a refused name shows its own
        // problem and not the row's whole list.
        if (column.kind == ColumnKind::Name || column.kind == ColumnKind::Problems)
            if (const QStringList problems = rowProblems(row); !problems.isEmpty())
                return problems.join(QLatin1Char('\n'));
        if (column.sheetColumn >= 0 || column.kind == ColumnKind::Notes)
            if (cell(row, column.sheetColumn).isEmpty() && vesselOf(row) &&
                column.kind != ColumnKind::Name && column.kind != ColumnKind::Notes)
                return QStringLiteral("From the base: the cell is empty");
        return {};
    }
    case Qt::ForegroundRole:
        // A value the vessel takes from the base, not from its row.
        if ((column.kind == ColumnKind::Mmsi || column.kind == ColumnKind::Atis ||
             column.kind == ColumnKind::Band || column.kind == ColumnKind::Mode) &&
            cell(row, column.sheetColumn).isEmpty())
            return QBrush(QPalette().color(QPalette::Disabled, QPalette::Text));
        return {};
    case Qt::BackgroundRole:
        if (cellProblem(index))
            return QBrush(QColor(0xf6, 0xc6, 0xc6));
        if (column.kind == ColumnKind::Problems && !rowProblems(row).isEmpty())
            return QBrush(QColor(0xfb, 0xe8, 0xb0));
        return {};
    default:
        return {};
    }
}

QVariant FleetTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    const Column& column = columns_[static_cast<std::size_t>(section)];
    switch (column.kind) {
    case ColumnKind::Name:
    case ColumnKind::Mmsi:
    case ColumnKind::Atis:
    case ColumnKind::Band:
    case ColumnKind::Mode:
        return QLatin1String(Leading[static_cast<int>(column.kind)].heading);
    case ColumnKind::Cell: {
        const SheetColumn& sheetColumn =
            planner_->header().columns[static_cast<std::size_t>(column.sheetColumn)];
        return sheetColumn.role == SheetColumn::Role::Ignored
                   ? QStringLiteral("%1 (no key)").arg(sheetColumn.heading)
                   : sheetColumn.heading;
    }
    case ColumnKind::Notes:
        return QStringLiteral("Notes");
    case ColumnKind::Profile:
        return QStringLiteral("Profile");
    case ColumnKind::LastSend:
        return QStringLiteral("Last send");
    case ColumnKind::Problems:
        return QStringLiteral("Problems");
    }
    return {};
}

Qt::ItemFlags FleetTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    const ColumnKind kind = columns_[static_cast<std::size_t>(index.column())].kind;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The columns that are worked out cannot be typed into. A leading or notes column the sheet
    // lacks can be: setData then adds it to the sheet.
    if (kind != ColumnKind::Profile && kind != ColumnKind::LastSend && kind != ColumnKind::Problems)
        result |= Qt::ItemIsEditable;
    return result;
}

bool FleetTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const std::size_t c = static_cast<std::size_t>(index.column());
    const QString text = value.toString().trimmed();
    // Text that is the same once trimmed is no edit: nothing is marked modified and no row is
    // planned again.
    if (text == cell(index.row(), columns_[c].sheetColumn))
        return false;
    if (columns_[c].sheetColumn < 0) {
        if (text.isEmpty())
            return false;
        // A value for a key the sheet has no column for gives it one.
        columns_[c].sheetColumn = addSheetColumn(columns_[c].key);
    }
    QStringList& cells = sheet_->rows[sheetRowOf(index.row())].cells;
    // A short row is filled up to the column: with 2 cells and column 4, three are added, so that
    // index 4 exists.
    while (cells.size() <= columns_[c].sheetColumn)
        cells << QString();
    cells[columns_[c].sheetColumn] = text;
    modified_ = true;
    plan_.reset();
    planner_->rowChanged(static_cast<int>(sheetRowOf(index.row())));
    showChanges();
    // Sent last, because the window answers it by asking cellProblem, which must already judge the
    // new text.
    emit cellEdited(index);
    return true;
}

// Widens every row, the header among them, and tells the planner. Marking the sheet modified and
// telling the view are left to the callers. The sheet must have its header row.
int FleetTableModel::addSheetColumn(const QString& key) {
    const auto columns = static_cast<qsizetype>(planner_->header().columns.size());
    for (SheetRow& row : sheet_->rows)
        while (row.cells.size() < columns)
            row.cells << QString();
    // An empty heading after the last column is no column: the new one
    // takes its place.
    qsizetype at = columns;
    // Counts back over empty headings at the end. For the headings name, mmsi and two empty ones,
    // at goes from 4 to 2; every row is cut to two cells, with whatever stood under the empty
    // headings, and the new column gets index 2.
    while (at > 0 && sheet_->rows.front().cells.value(at - 1).isEmpty())
        --at;
    for (SheetRow& row : sheet_->rows) {
        row.cells = row.cells.mid(0, at);
        // The columns dropped were read; the new one was not.
        row.read = row.read.mid(0, at);
        row.quoted = row.quoted.mid(0, at);
        while (row.cells.size() < at)
            row.cells << QString();
        row.cells << QString();
    }
    sheet_->rows.front().cells.last() = key;
    plan_.reset();
    // Until this call the planner's header lacks the new column, so makeColumns must come after
    // it.
    planner_->headerChanged();
    return static_cast<int>(at);
}

std::optional<QString> FleetTableModel::addColumn(const QString& given) {
    const QString key = given.trimmed().toLower();
    if (key != NotesKey && !findProfileField(key)) {
        QStringList keys{NotesKey};
        for (const ProfileField& field : profileFields())
            keys << field.key;
        const std::optional<QString> nearest = nearestKey(key, keys);
        return nearest ? QStringLiteral("\"%1\" is not a key of a profile (did you mean \"%2\"?)")
                             .arg(shownText(given), *nearest)
                       : QStringLiteral("\"%1\" is not a key of a profile").arg(shownText(given));
    }
    // A leading column or the notes may be shown without being in the sheet; only a column that
    // has its place there ends the call. No problem is returned either way.
    if (columnOfKey(key) >= 0 &&
        columns_[static_cast<std::size_t>(columnOfKey(key))].sheetColumn >= 0)
        return std::nullopt;
    // A full reset, because a new Cell column goes in before the notes and shifts all the columns
    // after it.
    beginResetModel();
    addSheetColumn(key);
    makeColumns();
    modified_ = true;
    endResetModel();
    return std::nullopt;
}

int FleetTableModel::columnOfKey(const QString& key) const {
    // The last three kinds are skipped because their keys are empty and would match an empty key.
    for (std::size_t c = 0; c < columns_.size(); ++c)
        if (columns_[c].kind != ColumnKind::Profile && columns_[c].kind != ColumnKind::LastSend &&
            columns_[c].kind != ColumnKind::Problems && columns_[c].key == key)
            return static_cast<int>(c);
    return -1;
}

// Needs a fleet to be set. The row goes in after the last one: with three vessels the new table
// row is 3, which is sheet row 4, where push_back puts it.
int FleetTableModel::addVessel() {
    const int row = rowCount();
    SheetRow added;
    added.line = sheet_->rows.empty() ? 2 : sheet_->rows.back().line + 1;
    // As many empty cells as the header has columns.
    for (qsizetype c = 0; c < static_cast<qsizetype>(planner_->header().columns.size()); ++c)
        added.cells << QString();
    beginInsertRows({}, row, row);
    sheet_->rows.push_back(added);
    plan_.reset();
    // The planner must know the row before endInsertRows, when the views may start to ask for its
    // data.
    planner_->rowInserted(static_cast<int>(sheetRowOf(row)));
    endInsertRows();
    modified_ = true;
    showChanges();
    return row;
}

void FleetTableModel::removeVessel(int row) {
    if (row < 0 || row >= rowCount())
        return;
    beginRemoveRows({}, row, row);
    // The header cannot be erased, since table row 0 is already sheet row 1. The rows below move
    // up by one.
    sheet_->rows.erase(sheet_->rows.begin() + static_cast<std::ptrdiff_t>(sheetRowOf(row)));
    plan_.reset();
    // Takes the number the row had before it was erased; in the sheet that number now belongs to
    // the next row, if there is one.
    planner_->rowRemoved(static_cast<int>(sheetRowOf(row)));
    endRemoveRows();
    modified_ = true;
    showChanges();
}
