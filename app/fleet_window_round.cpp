// SPDX-License-Identifier: GPL-3.0-or-later
// The fleet window's send round: the radios in the sheet's order, each
// connected by hand and sent on a prompt, every outcome in the record.
#include "fleet_window.h"

#include "announcement.h"
#include "bounded_read.h"
#include "dialogs.h"
#include "fleet_table_model.h"
#include "port_choice.h"
#include "send_record.h"
#include "serial_link.h"
#include "session.h"
#include "veskal_application.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QTimer>

namespace {
const QString Title = QStringLiteral("Veskal Fleet");

// Hands one frame to device through the Send sequence the settings window
// uses, and returns once the bytes have left, with the device as messages
// name it.
QString sendToPort(const TConfigImage& image, const QString& device) {
    return sendRoundFrame(image, device,
                          {{},
                           [](int, const QString& other) {
                               return QStringLiteral("Choose %1 in Port to send there").arg(other);
                           },
                           {}});
}
} // namespace

void FleetWindow::startRoundClick() {
    // A key meant for the round's last prompt never starts the next round.
    if (roundEnded_.isValid() && roundEnded_.elapsed() < SendDelayMs) {
        QApplication::beep();
        return;
    }
    if (Port->device().isEmpty()) {
        showMessage(QStringLiteral("Choose the port of the radio's cable first."));
        Port->setFocus();
        return;
    }
    std::vector<RoundRadio> radios;
    std::vector<int> rows;
    if (!roundRadios(radios, rows))
        return;
    // After Stop, the round may go on where it stopped: a new round of the
    // radios it did not send, each with its profile as it is now.
    if (round_ && round_->count(RadioOutcome::NotSent) > 0) {
        QSet<QString> left;
        QStringList names;
        for (const std::size_t index : round_->notSent()) {
            left.insert(round_->radios()[index].file);
            names << round_->radios()[index].vessel;
        }
        const qsizetype shown = 5;
        QString listed = names.mid(0, shown).join(QStringLiteral(", "));
        if (names.size() > shown + 1)
            listed = QStringLiteral("%1 and %2 more").arg(listed).arg(names.size() - shown);
        else if (names.size() == shown + 1)
            listed += QStringLiteral(", ") + names.last();
        QMessageBox box(QMessageBox::Question, Title,
                        QStringLiteral("The last round was stopped with %1 of its %2 radios not "
                                       "sent: %3.\n\nGo on with those, or start again from the "
                                       "first vessel?")
                            .arg(names.size())
                            .arg(round_->radios().size())
                            .arg(listed),
                        QMessageBox::NoButton, this);
        QPushButton* goOn = box.addButton(QStringLiteral("&Go on with %1").arg(names.size()),
                                          QMessageBox::AcceptRole);
        QPushButton* again =
            box.addButton(QStringLiteral("Start &again from the first"), QMessageBox::ActionRole);
        QPushButton* cancel = box.addButton(QMessageBox::Cancel);
        box.setDefaultButton(goOn);
        box.setEscapeButton(static_cast<QAbstractButton*>(cancel));
        box.exec();
        if (box.clickedButton() == static_cast<QAbstractButton*>(goOn)) {
            std::vector<RoundRadio> rest;
            std::vector<int> restRows;
            for (std::size_t i = 0; i < radios.size(); ++i)
                if (left.contains(radios[i].file)) {
                    rest.push_back(radios[i]);
                    restRows.push_back(rows[i]);
                }
            radios = std::move(rest);
            rows = std::move(restRows);
        } else if (box.clickedButton() != static_cast<QAbstractButton*>(again)) {
            return;
        }
    }
    startRound(std::move(radios), std::move(rows), Port->device());
}

bool FleetWindow::stopRoundToClose() {
    const int left = static_cast<int>(round_->radios().size() - round_->currentIndex());
    QMessageBox box(QMessageBox::Question, Title,
                    QStringLiteral("A round is under way: %1 of its %2 radios are not sent yet."
                                   "\n\nStop the round and close the window? The radios not "
                                   "sent are recorded as such.")
                        .arg(left)
                        .arg(round_->radios().size()),
                    QMessageBox::NoButton, this);
    QPushButton* stop =
        box.addButton(QStringLiteral("&Stop the round and close"), QMessageBox::DestructiveRole);
    QPushButton* goOn =
        box.addButton(QStringLiteral("&Go on with the round"), QMessageBox::RejectRole);
    box.setDefaultButton(goOn);
    box.setEscapeButton(static_cast<QAbstractButton*>(goOn));
    box.exec();
    // Only the answer Stop stops: a box the session's end took away got none.
    if (box.clickedButton() != static_cast<QAbstractButton*>(stop))
        return false;
    stopRoundClick();
    return !roundRunning();
}

bool FleetWindow::roundRadios(std::vector<RoundRadio>& radios, std::vector<int>& rows) {
    // Each radio gets the profile the table shows: the sheet saved and the
    // profiles made from it, as fleet made them.
    Vessels->replan();
    if (Vessels->isModified() || Vessels->plan().firstRefusal(true)) {
        showMessage(QStringLiteral("Save the sheet first, so that each radio gets what the table "
                                   "shows, and mend what the Problems column names."));
        return false;
    }
    for (const FleetVessel& vessel : Vessels->plan().vessels)
        if (vessel.changes() || vessel.state == VesselState::ChangedByHand) {
            showMessage(QStringLiteral("The profile of %1 is not what the sheet makes: press Save "
                                       "first.")
                            .arg(vessel.name));
            return false;
        }
    const bool read = runHandler([&] {
        const std::vector<FleetVessel>& vessels = Vessels->plan().vessels;
        radios = FleetFolder::readRoundRadios(vessels);
        for (const FleetVessel& vessel : vessels)
            rows.push_back(vessel.row - 1);
    });
    if (!read)
        return false;
    // A round that could put one identity into two radios, or none into
    // one, does not start.
    if (const QStringList refusals = roundRefusals(radios); !refusals.isEmpty()) {
        showErrorBox(QStringLiteral("The round does not start: %1")
                         .arg(refusals.join(QStringLiteral("; "))));
        return false;
    }
    if (const QStringList warnings = roundWarnings(radios); !warnings.isEmpty())
        showStatus(warnings.join(QLatin1Char('\n')));
    return true;
}

bool FleetWindow::startRound(std::vector<RoundRadio> radios, std::vector<int> rows,
                             const QString& device) {
    if (radios.empty()) {
        showMessage(QStringLiteral("The sheet has no vessel to send."));
        return false;
    }
    return runHandler([&] {
        // Opened before the first radio: a record that cannot be written
        // stops the round before it starts.
        record_ = std::make_unique<SendRecord>(fleet_.recordPath(), recordClock_);
        round_ = std::make_unique<SendRound>(
            std::move(radios), device,
            [device](const TConfigImage& image) { return sendToPort(image, device); },
            record_.get());
        roundRows_ = std::move(rows);
        RoundSummary->clear();
        showRoundStates();
        showRoundStep();
    });
}

bool FleetWindow::answerTaken() {
    if (!roundRunning() || !promptShown_.answerable()) {
        // Too early for the prompt shown now: a second click, or a key
        // pressed before the prompt appeared.
        QApplication::beep();
        return false;
    }
    // One answer a prompt: the next is taken only after the next prompt.
    promptShown_.answered();
    return true;
}

// Sends the current radio (a retry after a failure is the same step),
// saying so while the bytes go out.
void FleetWindow::sendCurrent(const QString& doing) {
    showPrompt(doing.arg(round_->current().vessel));
    RoundPrompt->repaint();
    answered_ = round_->currentIndex();
    round_->send();
    showRoundStates();
    showRoundStep();
}

void FleetWindow::sendRadioClick() {
    if (answerTaken())
        sendCurrent(QStringLiteral("Sending to %1\u2026"));
}

void FleetWindow::retryRadioClick() {
    if (roundRunning()) {
        if (round_->currentFailed() && answerTaken())
            sendCurrent(QStringLiteral("Sending to %1 again\u2026"));
        return;
    }
    // After the round: a new round of the radios that failed in it, each
    // with its profile as it is now.
    if (!round_ || (roundEnded_.isValid() && roundEnded_.elapsed() < SendDelayMs)) {
        QApplication::beep();
        return;
    }
    QSet<QString> failed;
    for (std::size_t i = 0; i < round_->radios().size(); ++i)
        if (round_->state(i).outcome == RadioOutcome::Failed)
            failed.insert(round_->radios()[i].file);
    std::vector<RoundRadio> radios, again;
    std::vector<int> rows, againRows;
    if (failed.isEmpty() || !roundRadios(radios, rows))
        return;
    for (std::size_t i = 0; i < radios.size(); ++i)
        if (failed.contains(radios[i].file)) {
            again.push_back(radios[i]);
            againRows.push_back(rows[i]);
        }
    startRound(std::move(again), std::move(againRows), Port->device());
}

void FleetWindow::skipRadioClick() {
    if (!answerTaken())
        return;
    answered_ = round_->currentIndex();
    round_->skip();
    showRoundStates();
    showRoundStep();
}

void FleetWindow::stopRoundClick() {
    if (!roundRunning())
        return;
    round_->stop();
    showRoundStates();
    showRoundStep();
}

void FleetWindow::showRoundStep() {
    showRecord();
    if (round_->isOver()) {
        endRound();
        return;
    }
    const bool failed = round_->currentFailed();
    showPrompt(failed ? round_->state(round_->currentIndex()).reason + QStringLiteral("\n") +
                            round_->failurePrompt(RoundFace::Window)
                      : round_->prompt(RoundFace::Window));
    // The prompt is on the screen before the time to answer it starts.
    RoundPrompt->repaint();
    promptShown_.shown();
    SendRadio->setEnabled(!failed);
    RetryRadio->setEnabled(failed);
    SkipRadio->setEnabled(true);
    StopRound->setEnabled(true);
    (failed ? RetryRadio : SendRadio)->setFocus();
    updateButtons();
    // A failure is said once: the outcome names its reason, which the
    // prompt on screen starts with.
    announcement_->say(takeAnsweredOutcome() +
                       (failed ? round_->failurePrompt(RoundFace::Window) : RoundPrompt->text()));
}

void FleetWindow::endRound() {
    promptShown_.answered();
    showPrompt(QStringLiteral("The round is over."));
    RoundSummary->setText(round_->summary(RoundFace::Window) + QLatin1Char('.'));
    roundEnded_.start();
    // The focus goes to the table before the buttons it leaves are
    // disabled: never to Start round, where a second Enter meant for the
    // last prompt would start the next round.
    VesselTable->setFocus();
    record_.reset();
    updateButtons();
    announcement_->say(takeAnsweredOutcome() + RoundPrompt->text() + QLatin1Char(' ') +
                       RoundSummary->text());
}

void FleetWindow::showRoundStates() {
    // The record holds each outcome as it happens: the rows show it from there.
    runHandler([&] { showRecord(); });
    if (!round_)
        return;
    const std::size_t current = round_->currentIndex();
    if (current < roundRows_.size() && roundRows_[current] >= 0)
        VesselTable->selectRow(roundRows_[current]);
}
