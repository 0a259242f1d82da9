// SPDX-License-Identifier: GPL-3.0-or-later
#include "fleet_window.h"

#include "announcement.h"
#include "bounded_read.h"
#include "bundled_fonts.h"
#include "dialogs.h"
#include "file_platform.h"
#include "fleet_table_model.h"
#include "port_choice.h"
#include "send_record.h"
#include "settings_location.h"
#include "veskal_application.h"
#include "window_style.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>

#include <exception>

namespace {
// Where earlier builds kept the window's settings, and Windows builds keep
// them still: Qt's own place for them, a "Veskal" folder of the user's
// configuration folder.
QSettings qtPlacedSettings() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Veskal"),
                     QStringLiteral("Veskal Fleet"));
}

#ifndef Q_OS_WIN
// The settings an earlier build left in Qt's place are moved to path once,
// the first time the window wants them and path holds none yet; their
// folder goes with them when nothing else is left in it.
void moveEarlierSettings(const QString& path) {
    const QString earlier = qtPlacedSettings().fileName();
    if (earlier == path || QFileInfo::exists(path) || !QFileInfo(earlier).isFile())
        return;
    makeUserConfigFolder();
    if (QFile::rename(earlier, path))
        QDir().rmdir(QFileInfo(earlier).absolutePath());
}
#endif

// The window's remembered size and folder, the user's own: in the user's
// configuration folder that the packaged settings window keeps Veskal.Dat
// in (veskal); on Windows in Qt's place, %APPDATA%\Veskal.
QSettings fleetSettings() {
#ifdef Q_OS_WIN
    return qtPlacedSettings();
#else
    const QString path = userConfigFolder() + QStringLiteral("/Veskal Fleet.ini");
    moveEarlierSettings(path);
    return QSettings(path, QSettings::IniFormat);
#endif
}

const QString Title = QStringLiteral("Veskal Fleet");

// A cell is typed into as in a spreadsheet.
constexpr QAbstractItemView::EditTriggers TableEditTriggers = QAbstractItemView::DoubleClicked |
                                                              QAbstractItemView::EditKeyPressed |
                                                              QAbstractItemView::AnyKeyPressed;

// The last line of the record for each file: when, in local time, and the
// outcome. None when the record is no log of send.
QHash<QString, QString> lastSendsOf(const QByteArray& record, const QString& name) {
    QHash<QString, QString> last;
    std::vector<SendLogLine> lines;
    try {
        lines = sendLogLines(record, name);
    } catch (const std::runtime_error&) {
        return last;
    }
    for (const SendLogLine& line : lines) {
        const QDateTime at = QDateTime::fromString(line.time, Qt::ISODate);
        const QString when = at.isValid()
                                 ? at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                 : line.time;
        last.insert(line.file, QStringLiteral("%1 %2").arg(when, line.outcome));
    }
    return last;
}

// The table of vessels. Qt tells a screen reader that the focus went to a
// cell whenever the current cell changes, even while another control has
// the focus: as a round follows its radios down the table, the reader would
// leave Send for the row. Only the table with the focus says so here.
class VesselView : public QTableView {
public:
    using QTableView::QTableView;

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override {
        if (hasFocus())
            QTableView::currentChanged(current, previous);
        else
            QAbstractItemView::currentChanged(current, previous);
    }
};

QPushButton* button(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setAutoDefault(true); // Enter presses it while it has the focus
    return b;
}
} // namespace

QFont fleetWindowFont() {
    QFont face(WindowSansFamily);
    face.setFamilies({WindowSansFamily, QStringLiteral("Arial")});
    // Only the bold style of the faces is carried.
    face.setBold(true);
    return face;
}

FleetWindow::FleetWindow(const QString& folder, PortLister listPorts, QWidget* parent)
    : QWidget(parent) {
    createControls(std::move(listPorts));
    connectHandlers();
    restoreSettings();
    updateTitle();
    updateButtons();
    const QString start =
        folder.isEmpty() ? fleetSettings().value(QStringLiteral("folder")).toString() : folder;
    // The last folder is opened again only while it is still a fleet; a
    // folder named on the command line is offered to be made one, once the
    // window is there to ask over.
    if (!folder.isEmpty() || (!start.isEmpty() && FleetFolder{start}.missing().isEmpty())) {
        const auto open = [this, start] { openFolder(start); };
        QMetaObject::invokeMethod(this, open, Qt::QueuedConnection);
    }
}

FleetWindow::~FleetWindow() {
    if (baseWindow_)
        baseWindow_->disconnect(this);
}

void FleetWindow::createControls(PortLister listPorts) {
    setWindowTitle(Title);
    setFont(fleetWindowFont());

    auto* files = new QHBoxLayout;
    OpenFleet = button(QStringLiteral("&Open folder\u2026"), this);
    SaveFleet = button(QStringLiteral("&Save"), this);
    ImportSheet = button(QStringLiteral("&Import sheet\u2026"), this);
    EditBase = button(QStringLiteral("Edit &base\u2026"), this);
    AddVessel = button(QStringLiteral("&Add vessel"), this);
    DeleteVessel = button(QStringLiteral("&Delete vessel"), this);
    AddColumn = button(QStringLiteral("Add &column\u2026"), this);
    for (QPushButton* b : {OpenFleet, SaveFleet, ImportSheet, EditBase})
        files->addWidget(b);
    files->addSpacing(fontMetrics().averageCharWidth() * 3);
    for (QPushButton* b : {AddVessel, DeleteVessel, AddColumn})
        files->addWidget(b);
    files->addStretch(1);

    VesselTable = new VesselView(this);
    Vessels = new FleetTableModel(this);
    VesselTable->setModel(Vessels);
    VesselTable->setSelectionBehavior(QAbstractItemView::SelectItems);
    VesselTable->setEditTriggers(TableEditTriggers);
    VesselTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    VesselTable->horizontalHeader()->setStretchLastSection(true);
    // The columns fit the first rows of the sheet, not a thousand of them:
    // each row measured has its profile made and compared with the folder.
    VesselTable->horizontalHeader()->setResizeContentsPrecision(100);
    VesselTable->setTabKeyNavigation(false); // Tab leaves the table; arrows move in it
    VesselTable->setWordWrap(false);

    auto* round = new QGroupBox(QStringLiteral("Send round"), this);
    auto* portRow = new QHBoxLayout;
    Port = new PortChoice(std::move(listPorts), round);
    auto* portLabel = new QLabel(QStringLiteral("&Port:"), round);
    portLabel->setBuddy(Port);
    StartRound = button(QStringLiteral("Start &round"), round);
    portRow->addWidget(portLabel);
    portRow->addWidget(Port, 1);
    portRow->addWidget(StartRound);
    RoundPrompt = new QLabel(round);
    RoundPrompt->setWordWrap(true);
    RoundPrompt->setTextFormat(Qt::PlainText);
    QFont promptFace = font();
    promptFace.setPointSizeF(promptFace.pointSizeF() * 1.4);
    RoundPrompt->setFont(promptFace);
    RoundPrompt->setMinimumHeight(steadyLineSpacing(promptFace) * 2);
    auto* answers = new QHBoxLayout;
    SendRadio = button(QStringLiteral("S&end"), round);
    SkipRadio = button(QStringLiteral("S&kip"), round);
    StopRound = button(QStringLiteral("S&top"), round);
    RetryRadio = button(QStringLiteral("Retr&y"), round);
    for (QPushButton* b : {SendRadio, SkipRadio, StopRound, RetryRadio})
        answers->addWidget(b);
    answers->addStretch(1);
    RoundSummary = new QLabel(round);
    RoundSummary->setWordWrap(true);
    RoundSummary->setTextFormat(Qt::PlainText);
    // A line of text is as high on every Qt release (window_style.h).
    RoundSummary->setMinimumHeight(steadyLineSpacing(font()));
    auto* roundLayout = new QVBoxLayout(round);
    roundLayout->addLayout(portRow);
    roundLayout->addWidget(RoundPrompt);
    roundLayout->addLayout(answers);
    roundLayout->addWidget(RoundSummary);
    roundLayout->addStretch(1);

    auto* record = new QGroupBox(QStringLiteral("Record (commissioning.csv)"), this);
    RecordView = new QPlainTextEdit(record);
    RecordView->setReadOnly(true);
    RecordView->setLineWrapMode(QPlainTextEdit::NoWrap);
    RecordView->setTabChangesFocus(true);
    QFont recordFace(WindowMonoFamily);
    recordFace.setFamilies({WindowMonoFamily, QStringLiteral("Courier New")});
    recordFace.setBold(true);
    RecordView->setFont(recordFace);
    PrintSheets = button(QStringLiteral("Pri&nt sheets\u2026"), record);
    auto* recordLayout = new QVBoxLayout(record);
    recordLayout->addWidget(RecordView);
    auto* sheetsRow = new QHBoxLayout;
    sheetsRow->addWidget(PrintSheets);
    sheetsRow->addStretch(1);
    recordLayout->addLayout(sheetsRow);

    auto* lower = new QWidget(this);
    auto* lowerLayout = new QHBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->addWidget(round, 2);
    lowerLayout->addWidget(record, 3);

    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->setChildrenCollapsible(false);
    splitter_->addWidget(VesselTable);
    splitter_->addWidget(lower);
    splitter_->setStretchFactor(0, 3);
    splitter_->setStretchFactor(1, 2);

    FleetStatus = new QLabel(this);
    FleetStatus->setWordWrap(true);
    FleetStatus->setTextFormat(Qt::PlainText);
    FleetStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    FleetStatus->setMinimumHeight(steadyLineSpacing(font()));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(files);
    layout->addWidget(splitter_, 1);
    layout->addWidget(FleetStatus);
    announcement_ = new Announcement(this);

    // Each control's object name, which tests find it by (Windows' automation
    // shows it too), the name a screen reader says, which is the words on
    // screen without the mnemonic and the ellipsis, and what it does.
    const struct {
        QWidget* control;
        const char* objectName;
        const char* spoken;
        const char* description;
    } names[] = {
        {VesselTable, "VesselTable", "Vessels", "The vessels of the sheet"},
        {OpenFleet, "OpenFleet", "Open folder", "Opens a fleet folder"},
        {SaveFleet, "SaveFleet", "Save", "Saves the sheet and makes the vessels' profiles"},
        {ImportSheet, "ImportSheet", "Import sheet", "Reads the vessels from a CSV sheet"},
        {EditBase, "EditBase", "Edit base",
         "Opens the base every vessel starts from in the settings window"},
        {AddVessel, "AddVessel", "Add vessel", "Adds a vessel at the end of the sheet"},
        {DeleteVessel, "DeleteVessel", "Delete vessel", "Deletes the vessel of the current row"},
        {AddColumn, "AddColumn", "Add column", "Adds a column for a key of the profile"},
        {Port, "PortChoice", "Port", "The serial port the radios are sent on"},
        {StartRound, "StartRound", "Start round", "Starts sending the vessels in order"},
        {RoundPrompt, "RoundPrompt", "", "What to do next in the round"},
        {SendRadio, "SendRadio", "Send", "Sends to the radio connected now"},
        {SkipRadio, "SkipRadio", "Skip", "Goes on to the next vessel without sending"},
        {StopRound, "StopRound", "Stop", "Ends the round"},
        {RetryRadio, "RetryRadio", "Retry", "Sends again to the radio that failed"},
        {RoundSummary, "RoundSummary", "", "How the round went"},
        {RecordView, "RecordView", "Record", "The record of the send rounds"},
        {PrintSheets, "PrintSheets", "Print sheets",
         "Prints a commissioning sheet for each selected vessel that was sent"},
        {FleetStatus, "FleetStatus", "", "What the last step said"},
    };
    // The labels that change (the prompt, the summary, the status) are read
    // as the text they show.
    for (const auto& [control, objectName, spoken, description] : names)
        nameControl(control, objectName, QLatin1String(spoken), QLatin1String(description));
    // The port is typed into the choice's own text field.
    if (QLineEdit* typed = Port->lineEdit())
        typed->setAccessibleName(Port->accessibleName());

    const QList<QWidget*> chain{OpenFleet, SaveFleet,    ImportSheet, EditBase,
                                AddVessel, DeleteVessel, AddColumn,   VesselTable,
                                Port,      StartRound,   SendRadio,   SkipRadio,
                                StopRound, RetryRadio,   RecordView,  PrintSheets};
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
    // Closing from the keyboard, as other document windows close.
    for (const char* keys : {"Ctrl+Q", "Ctrl+W"})
        connect(new QShortcut(QKeySequence(QLatin1String(keys)), this), &QShortcut::activated, this,
                &QWidget::close);
}

void FleetWindow::nameControl(QWidget* control, const char* objectName, const QString& spoken,
                              const QString& description) {
    control->setObjectName(QLatin1String(objectName));
    control->setAccessibleName(spoken);
    control->setAccessibleDescription(description);
    control->setToolTip(description);
}

void FleetWindow::connectHandlers() {
    const auto onClick = [this](QPushButton* button, void (FleetWindow::*handler)()) {
        connect(button, &QPushButton::clicked, this,
                [this, handler] { runHandler([&] { (this->*handler)(); }); });
    };
    onClick(OpenFleet, &FleetWindow::openFleetClick);
    onClick(EditBase, &FleetWindow::editBaseClick);
    onClick(SaveFleet, &FleetWindow::saveFleetClick);
    onClick(ImportSheet, &FleetWindow::importSheetClick);
    onClick(AddVessel, &FleetWindow::addVesselClick);
    onClick(DeleteVessel, &FleetWindow::deleteVesselClick);
    onClick(AddColumn, &FleetWindow::addColumnClick);
    onClick(StartRound, &FleetWindow::startRoundClick);
    onClick(SendRadio, &FleetWindow::sendRadioClick);
    onClick(SkipRadio, &FleetWindow::skipRadioClick);
    onClick(StopRound, &FleetWindow::stopRoundClick);
    onClick(RetryRadio, &FleetWindow::retryRadioClick);
    onClick(PrintSheets, &FleetWindow::printSheetsClick);
    // A key held down repeats: only its first press may answer a prompt.
    for (QPushButton* b : {SendRadio, SkipRadio, RetryRadio})
        b->installEventFilter(this);
    VesselTable->installEventFilter(this);
    VesselTable->viewport()->installEventFilter(this);
    // What is wrong with a cell, where the typing was: beside the cell as
    // soon as it is taken, and below the table while it is the current one.
    connect(Vessels, &FleetTableModel::cellEdited, this, [this](const QModelIndex& index) {
        if (const std::optional<QString> problem = Vessels->cellProblem(index)) {
            QToolTip::showText(
                VesselTable->viewport()->mapToGlobal(VesselTable->visualRect(index).bottomLeft()),
                *problem, VesselTable);
            announcement_->say(spokenCellProblem(index, *problem));
        }
        showCellProblem(VesselTable->currentIndex());
    });
    connect(VesselTable->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { showCellProblem(current); });
    // A column grows with what is typed or shown in it (a state, a send).
    connect(Vessels, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                fitColumns(true, topLeft.column(), bottomRight.column());
            });
}

void FleetWindow::showPrompt(const QString& text) {
    RoundPrompt->setText(text);
}

QString FleetWindow::spokenCellProblem(const QModelIndex& index, const QString& problem) const {
    for (const FleetProblem& found : Vessels->plan().problems) {
        if (found.message != problem)
            continue;
        // The message starts with the sheet's file, line and column.
        const QString place = sheetPlace(QString(), found.line, found.column);
        const qsizetype at = problem.indexOf(place);
        if (at < 0)
            break;
        const QString heading = Vessels->headerData(index.column(), Qt::Horizontal).toString();
        return QStringLiteral("Row %1, %2").arg(index.row() + 1).arg(heading) +
               problem.mid(at + place.size());
    }
    return problem;
}

QString FleetWindow::takeAnsweredOutcome() {
    if (!round_ || !answered_ || *answered_ >= round_->radios().size())
        return QString();
    const std::size_t index = *answered_;
    answered_.reset();
    const QString outcome = outcomeText(round_->state(index));
    if (outcome.isEmpty())
        return QString();
    return QStringLiteral("%1: %2. ").arg(round_->radios()[index].vessel, outcome);
}

void FleetWindow::showCellProblem(const QModelIndex& index) {
    const std::optional<QString> problem = Vessels->cellProblem(index);
    if (problem)
        FleetStatus->setText(*problem);
    else if (statusShowsCell_)
        showStatus(QString());
    statusShowsCell_ = problem.has_value();
}

void FleetWindow::restoreSettings() {
    const QSettings settings = fleetSettings();
    if (!restoreGeometry(settings.value(QStringLiteral("geometry")).toByteArray())) {
        // A first start: room for a sheet's columns at any scale, within the screen.
        const QFontMetrics metrics(font());
        QSize size(metrics.averageCharWidth() * 150, steadyLineSpacing(font()) * 45);
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            size = size.boundedTo(screen->availableSize() * 9 / 10);
        resize(size);
        splitter_->setSizes({size.height() * 3 / 5, size.height() * 2 / 5});
        firstStartSize_ = true;
    }
    if (settings.contains(QStringLiteral("splitter")))
        splitter_->restoreState(settings.value(QStringLiteral("splitter")).toByteArray());
}

namespace {
// The widest a column is made for what it shows, in average characters:
// a long note or problem does not push every column after it off the screen.
constexpr int ColumnCapChars = 32;
} // namespace

void FleetWindow::fitColumns(bool growOnly, int first, int last) {
    QHeaderView* header = VesselTable->horizontalHeader();
    if (last < 0 || last >= header->count())
        last = header->count() - 1;
    const int cap = fontMetrics().averageCharWidth() * ColumnCapChars;
    // The view's own measure of a column: the rows on screen and the heading.
    const QAbstractItemView* view = VesselTable;
    int natural = 0;
    for (int column = 0; column < header->count(); ++column) {
        if (column >= first && column <= last) {
            const int fitting = std::min(
                cap, std::max(view->sizeHintForColumn(column), header->sectionSizeHint(column)));
            if (!growOnly || fitting > header->sectionSize(column))
                header->resizeSection(column, fitting);
        }
        natural += header->sectionSize(column);
    }
    if (!firstStartSize_ || header->count() == 0)
        return;
    // At the first start's size, the window grows to show every column
    // when the screen has room, and stays on it.
    firstStartSize_ = false;
    const int missing = natural - VesselTable->viewport()->width();
    const QScreen* screen = this->screen();
    if (missing <= 0 || !screen)
        return;
    const QRect room = screen->availableGeometry();
    const int widest = room.width() * 9 / 10 - (frameGeometry().width() - width());
    const int wanted = std::min(width() + missing, std::max(width(), widest));
    if (wanted <= width())
        return;
    resize(wanted, height());
    const int overhang = frameGeometry().right() - room.right();
    if (overhang > 0)
        move(std::max(room.left(), x() - overhang), y());
}

void FleetWindow::saveSettings() const {
#ifndef Q_OS_WIN
    makeUserConfigFolder();
#endif
    QSettings settings = fleetSettings();
    settings.setValue(QStringLiteral("geometry"), saveGeometry());
    settings.setValue(QStringLiteral("splitter"), splitter_->saveState());
    if (!fleet_.path.isEmpty())
        settings.setValue(QStringLiteral("folder"), fleet_.path);
}

void FleetWindow::updateTitle() {
    setWindowTitle(fleet_.path.isEmpty()
                       ? Title
                       : QFileInfo(fleet_.path).fileName() + QStringLiteral(" \u2014 ") + Title);
}

// While a round runs, the sheet and the folder stay as the round read them:
// only the round's own buttons work.
void FleetWindow::updateButtons() {
    const bool open = !fleet_.path.isEmpty();
    const bool running = roundRunning();
    for (QWidget* control : {static_cast<QWidget*>(SaveFleet), static_cast<QWidget*>(ImportSheet),
                             static_cast<QWidget*>(AddVessel), static_cast<QWidget*>(DeleteVessel),
                             static_cast<QWidget*>(AddColumn), static_cast<QWidget*>(StartRound),
                             static_cast<QWidget*>(Port)})
        control->setEnabled(open && !running);
    OpenFleet->setEnabled(!running);
    PrintSheets->setEnabled(open);
    EditBase->setEnabled(open && !running && !baseWindow_);
    VesselTable->setEditTriggers(running ? QAbstractItemView::NoEditTriggers : TableEditTriggers);
    if (running)
        return;
    for (QPushButton* b : {SendRadio, SkipRadio, StopRound})
        b->setEnabled(false);
    // After a round, Retry sends again the radios that failed in it.
    RetryRadio->setEnabled(open && round_ && round_->count(RadioOutcome::Failed) > 0);
    if (!round_)
        showPrompt(open ? QStringLiteral("Choose the port, then press Start round.")
                        : QStringLiteral("Open a fleet folder to begin."));
}

bool FleetWindow::openFolder(const QString& path) {
    if (!mayLeaveFleet())
        return false;
    const FleetFolder candidate{QDir::cleanPath(QDir(path).absolutePath())};
    const QStringList missing = candidate.missing();
    if (!missing.isEmpty()) {
        const QString question =
            missing.size() == 2
                ? QStringLiteral("\"%1\" is not a fleet folder yet.\n\nMake it one? It gets a base "
                                 "with the default settings (base.json) and a sheet with no "
                                 "vessel (vessels.csv).")
                : QStringLiteral("\"%1\" has no %2.\n\nMake it? %3")
                      .arg(QStringLiteral("%1"), missing.first(),
                           missing.first() == QLatin1String("base.json")
                               ? QStringLiteral("It gets the default settings.")
                               : QStringLiteral("It gets a sheet with no vessel."));
        if (QMessageBox::question(this, Title,
                                  question.arg(QDir::toNativeSeparators(candidate.path))) !=
            QMessageBox::Yes)
            return false;
        if (!runHandler([&] { candidate.makeMissing(); }))
            return false;
    }
    bool read = false;
    if (!runHandler([&] { read = readFleet(candidate); }) || !read)
        return false;
    // What a Save cut off left of its temporary files.
    candidate.sweepTemporaryFiles();
    fleet_ = candidate;
    round_.reset();
    RoundSummary->clear();
    runHandler([&] { showRecord(); });
    updateTitle();
    updateButtons();
    saveSettings();
    return true;
}

void FleetWindow::openFleetClick() {
    const QString start = fleet_.path.isEmpty() ? QDir::homePath() : fleet_.path;
    const QString chosen =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Open a fleet folder"), start);
    if (!chosen.isEmpty())
        openFolder(chosen);
}

// The described window on base.json, as a program of its own: the same
// executable with --settings. Its own close saves the base; then the
// folder is read again.
void FleetWindow::editBaseClick() {
    auto* process = new QProcess(this);
    process->setProgram(QCoreApplication::applicationFilePath());
    process->setArguments({QStringLiteral("--settings"), fleet_.basePath()});
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    connect(process, &QProcess::finished, this, [this, process] {
        baseWindow_ = nullptr;
        process->deleteLater();
        updateButtons();
        runHandler([&] { reloadBase(); });
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        baseWindow_ = nullptr;
        showErrorBox(
            QStringLiteral("The settings window did not start: %1").arg(process->errorString()));
        process->deleteLater();
        updateButtons();
    });
    baseWindow_ = process;
    process->start();
    updateButtons();
}

void FleetWindow::showRecord() {
    const std::optional<QByteArray> read = fleet_.readSendRecord();
    if (!read) {
        RecordView->setPlainText(QString());
        RecordView->setPlaceholderText(
            QStringLiteral("No radio has been sent from this folder yet."));
        Vessels->setLastSends({});
        return;
    }
    const QByteArray& bytes = *read;
    Vessels->setLastSends(lastSendsOf(bytes, fleet_.recordPath()));
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    RecordView->setPlainText(text);
    RecordView->moveCursor(QTextCursor::End);
}

bool FleetWindow::mayLeaveFleet() {
    if (roundRunning()) {
        showMessage(QStringLiteral("Stop the round first."));
        return false;
    }
    // The settings window on the base saves it when it closes: it must not
    // be ended with this one, nor outlive the fleet it belongs to.
    if (baseWindow_) {
        showMessage(QStringLiteral("Close the settings window on base.json first."));
        return false;
    }
    return settleEdits();
}

void FleetWindow::closeEvent(QCloseEvent* event) {
    if ((roundRunning() && !stopRoundToClose()) || !mayLeaveFleet()) {
        event->ignore();
        return;
    }
    saveSettings();
    event->accept();
}

void FleetWindow::endSession() {
    // Deleted with this window, the process would kill the settings window
    // before it has saved the base: it is let go of, and outlives it.
    if (baseWindow_) {
        baseWindow_->disconnect(this);
        baseWindow_->setParent(nullptr);
        baseWindow_ = nullptr;
    }
    // The record holds each radio's line as it was sent; the radios not
    // reached get theirs, as at Stop. The sheet is saved all the same.
    std::exception_ptr recordFailure;
    if (roundRunning()) {
        try {
            round_->stop();
        } catch (const std::exception&) {
            recordFailure = std::current_exception();
        }
        record_.reset();
    }
    saveSheetEdits();
    if (recordFailure)
        std::rethrow_exception(recordFailure);
}

bool FleetWindow::showCutCell(const QHelpEvent& help) {
    const QModelIndex index = VesselTable->indexAt(help.pos());
    if (!index.isValid() || !index.data(Qt::ToolTipRole).toString().isEmpty())
        return false;
    const QString text = index.data(Qt::DisplayRole).toString();
    const QRect place = VesselTable->visualRect(index);
    // The room the cell's text has: its width less the delegate's margins.
    const int margin = VesselTable->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1;
    if (text.isEmpty() ||
        VesselTable->fontMetrics().horizontalAdvance(text) <= place.width() - 2 * margin)
        return false;
    QToolTip::showText(help.globalPos(), text, VesselTable->viewport(), place);
    return true;
}

bool FleetWindow::eventFilter(QObject* watched, QEvent* event) {
    // A cell cut short (its column at its widest) shows all of its text
    // under the pointer, where no problem is shown instead.
    if (watched == VesselTable->viewport() && event->type() == QEvent::ToolTip &&
        showCutCell(*static_cast<QHelpEvent*>(event)))
        return true;
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (watched == VesselTable) {
        // Delete empties the cell, as in a spreadsheet.
        if (event->type() == QEvent::KeyPress && key->key() == Qt::Key_Delete &&
            key->modifiers() == Qt::NoModifier) {
            const QModelIndex current = VesselTable->currentIndex();
            if (current.isValid() && (Vessels->flags(current) & Qt::ItemIsEditable))
                Vessels->setData(current, QString());
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    // The round's answers: a key held down repeats, and only its first
    // press may answer a prompt.
    if (key->isAutoRepeat())
        return true;
    return QWidget::eventFilter(watched, event);
}
