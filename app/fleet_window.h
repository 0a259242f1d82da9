// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "fleet_folder.h"
#include "fleet_sheet.h"
#include "port_list.h"
#include "send_record.h"
#include "send_round.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QWidget>

#include <memory>
#include <optional>

class Announcement;
class FleetTableModel;
class PortChoice;
class QHelpEvent;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTableView;

// The fleet window's face: the program's own, at the size the screen's
// scale asks for.
QFont fleetWindowFont();

// "Veskal Fleet": the second top-level window, for one fleet folder. The
// vessels of its sheet as a table to edit, the profiles made from the
// sheet and the base exactly as `veskal-cli fleet` makes them, and a send
// round through the vessels in the sheet's order with its record. Every
// file step is the fleet library's; this window only shows and asks.
class FleetWindow : public QWidget {
    Q_OBJECT
public:
    // The window on folder, or with an empty folder on the last folder it
    // had (none on a first start). listPorts lists the ports the round may
    // send to; tests hand their own.
    explicit FleetWindow(const QString& folder = {}, PortLister listPorts = availableSerialPorts,
                         QWidget* parent = nullptr);
    ~FleetWindow() override;

    // Opens the fleet at path. A folder that is not a fleet yet is offered
    // to be made one; false when it was not opened (declined, or a file
    // could not be read: the reason was shown).
    bool openFolder(const QString& path);
    // Reads the sheet at path into the table, as "Import sheet…" does with
    // the file chosen; saved as vessels.csv at the next Save.
    void importSheet(const QString& path);
    // The folder open now; empty when none is.
    QString folder() const { return fleet_.path; }

    // The session manager's checkpoint: edits of the sheet not saved yet
    // are written to vessels.csv as Save writes it, without a word and
    // without making the profiles (the next Save makes them, with its
    // questions). Throws when the sheet could not be written.
    void saveSheetEdits();
    // The end of the desktop session, with nobody left to answer: a round
    // under way is stopped as Stop stops it, and the sheet's edits are
    // written as saveSheetEdits writes them. The settings window on the
    // base is a program of its own, which the session ends as it ends
    // this one: it is left running, to save the base at its own end.
    // Throws when the record or the sheet could not be written.
    void endSession();

    // The controls, by the names tests and screen readers find them by.
    QTableView* VesselTable;
    QPushButton* OpenFleet;
    QPushButton* SaveFleet;
    QPushButton* ImportSheet;
    QPushButton* EditBase;
    QPushButton* AddVessel;
    QPushButton* DeleteVessel;
    QPushButton* AddColumn;
    PortChoice* Port;
    QPushButton* StartRound;
    QLabel* RoundPrompt;
    QPushButton* SendRadio;
    QPushButton* SkipRadio;
    QPushButton* StopRound;
    QPushButton* RetryRadio;
    QLabel* RoundSummary;
    QPlainTextEdit* RecordView;
    QPushButton* PrintSheets; // the commissioning sheets of the selected vessels
    QLabel* FleetStatus;      // what the last step said, and the base's problems
    FleetTableModel* Vessels;

    // How long a prompt shows before Send takes it: the round's rule, the
    // terminal's too.
    static constexpr int SendDelayMs = AnswerDelayMs;

    // The round under way, or the last one; null before the first.
    const SendRound* round() const { return round_.get(); }
    bool roundRunning() const { return round_ && !round_->isOver(); }
    // Starts a round over radios to device, each radio's row in the table
    // given by rows (same order). False when it could not start (the
    // reason was shown).
    bool startRound(std::vector<RoundRadio> radios, std::vector<int> rows, const QString& device);
    // The clock the record of the next rounds takes its times from (the
    // system's unless told); tests hand their own.
    void setRecordClock(RecordClock clock) { recordClock_ = std::move(clock); }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls(PortLister listPorts);
    // The outcome of the radio answered last, "aurora: sent. ", once; empty
    // when none is waiting to be said.
    QString takeAnsweredOutcome();
    // A cell's problem in the table's words: its row and column, not the
    // sheet's file and line.
    QString spokenCellProblem(const QModelIndex& index, const QString& problem) const;
    void nameControl(QWidget* control, const char* objectName, const QString& spoken,
                     const QString& description);
    void connectHandlers();
    void restoreSettings();
    void saveSettings() const;
    // Each column of the table as wide as what it shows, its heading too,
    // up to ColumnCapChars average characters (a cell wider is cut short
    // with an ellipsis; its tooltip and its editor hold the whole of it).
    // With growOnly, only the columns first..last, and none made narrower
    // than it is (a user may have widened it). A window at its first-start
    // size is widened, within the screen, to show every column.
    void fitColumns(bool growOnly = false, int first = 0, int last = -1);
    void updateTitle();
    void updateButtons();

    void openFleetClick();
    // The sheet's steps (fleet_window_sheet.cpp).
    void saveFleetClick();
    // Writes vessels.csv from the table in the form it was read in.
    void writeSheet();
    void importSheetClick();
    void addVesselClick();
    void deleteVesselClick();
    void addColumnClick();
    // Reads the fleet's base and sheet into the table; false when the user
    // declined to read an 8-bit sheet.
    bool readFleet(const FleetFolder& fleet);
    // Asks what to do with edits not saved yet; false to stay.
    bool settleEdits();
    // Whether the folder may be left (closed, or another opened): no round
    // under way, no settings window on its base, the edits settled.
    bool mayLeaveFleet();
    // A sheet read with its encoding asked for when it is 8-bit text;
    // nullopt when the user declined.
    std::optional<Sheet> readSheetAsking(const QString& path);
    void showStatus(const QString& text);
    // Puts text into RoundPrompt, for the eye and, as its description, for
    // a screen reader (its name is RoundPrompt).
    void showPrompt(const QString& text);
    // The problem of the cell, when it has one, below the table.
    void showCellProblem(const QModelIndex& index);
    // The whole text of a cell cut short, as the tooltip of a help event
    // over it; false when the cell shows all of its text or has a tooltip
    // of its own.
    bool showCutCell(const QHelpEvent& help);
    void reloadBase();
    void startRoundClick();
    // Asks whether to stop the round under way and close; true when it was
    // stopped.
    bool stopRoundToClose();
    // The radios of a round over the fleet, in the order they are sent, and
    // the table row of each (-1 for none); false when the round must not
    // start (the reason was shown).
    bool roundRadios(std::vector<RoundRadio>& radios, std::vector<int>& rows);
    // The round's answers; each is taken only once the prompt it answers
    // has been shown for SendDelayMs (answerTaken).
    void sendRadioClick();
    void skipRadioClick();
    void stopRoundClick();
    void retryRadioClick();
    bool answerTaken();
    void sendCurrent(const QString& doing);
    // Shows what the round asks now, or its end.
    void showRoundStep();
    void endRound();
    // The outcome of each radio of the round in its row.
    void showRoundStates();
    void editBaseClick();
    void showRecord();
    // The commissioning sheets (fleet_window_print.cpp).
    void printSheetsClick();

    FleetFolder fleet_;
    std::unique_ptr<SendRecord> record_;
    RecordClock recordClock_ = &QDateTime::currentDateTimeUtc;
    std::unique_ptr<SendRound> round_;
    std::vector<int> roundRows_;
    // Since the prompt shown now was put up.
    PromptClock promptShown_;
    // Since the last round ended.
    QElapsedTimer roundEnded_;
    QSplitter* splitter_ = nullptr;
    QPointer<QProcess> baseWindow_;
    // FleetStatus shows the current cell's problem.
    bool statusShowsCell_ = false;
    // Says what a step put on the screen to a screen reader.
    Announcement* announcement_ = nullptr;
    // The radio answered last (sent, failed or skipped), whose outcome is
    // said with the prompt that follows it.
    std::optional<std::size_t> answered_;
    // The window has the size of a first start: no size was kept, and it
    // has not been widened for the columns yet.
    bool firstStartSize_ = false;
};
