// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A send round: the radios of a fleet, one after another, each connected to
// the cable by hand and sent its frame. The round is driven step by step by
// its face (the companion from the lines a person types, a window from its
// buttons and its own timer); it never waits for anyone itself. Every step
// that decides a radio's outcome goes into the record, when there is one.

#include "config_image.h"
#include "port_list.h"
#include "settings_file.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

class SendRecord;

// One radio of a round: the file, what it is called, and its frame.
struct RoundRadio {
    QString file;     // as given, or as the folder's path and the file's name
    QString vessel;   // the profile's name, or the file's own without .json
    QString mmsi;     // empty when unset
    QString atisMmsi; // empty when unset
    TConfigImage image{};
    QByteArray frame; // what goes on the line: the window's frame for the file
};

// The radio of document, read from file; name stands for the vessel when the
// profile has no name of its own (the file's name without .json).
RoundRadio roundRadioOf(const SettingsDocument& document, const QString& file, const QString& name);
// Reads the named file (ContentRule::NamedFile). Throws what
// readSettingsDocument throws, and FileError when there is no such file.
RoundRadio readRoundRadio(const QString& path);

// The files a round's arguments stand for, in the order they are sent: a
// file as it is; a folder for its profiles (*.json). A folder fleet made is
// sent in the sheet's row order, from fleet's record; a profile the record
// does not name (added by hand since) follows in name order, and a name of
// the record with no profile left is passed over. Any other folder, and one
// whose record cannot be read, is sent in name order. Throws
// std::runtime_error for a folder with no profile in it. A path no file has
// is kept, for the reading to name. standardStream ("-") is never taken for a folder.
QStringList roundFiles(const QStringList& arguments, const QString& standardStream = "-");

// Why a round of several radios must not start: each profile without an
// MMSI (most often the base lying in the vessels' folder), and each two
// files that carry one identity (the same MMSI, or the same ATIS MMSI),
// both named. Empty when the round may start; a round of one is never
// refused.
QStringList roundRefusals(const std::vector<RoundRadio>& radios);

// A warning for each radio whose MMSI is no ship station's or has a MID
// that is not allocated: "FILE: WHY". A warning, not a refusal: test radios
// carry such identities.
QStringList roundWarnings(const std::vector<RoundRadio>& radios);

// "(MMSI 211234560)", or "(MMSI unset)".
QString mmsiText(const RoundRadio& radio);

// Who asks: the companion on a terminal, or a window with buttons. The
// questions are the same but for the keys they name.
enum class RoundFace { Terminal, Window };

// How long a round's question is on the screen before a press may answer
// it. A second press meant for the question before (a double click, Enter
// pressed twice), a bounce or a key typed ahead comes sooner and answers
// nothing: each radio is sent on a press meant for it.
inline constexpr int AnswerDelayMs = 500;

// What a face says, once a question, when it threw a press away as too
// early.
QString tooEarlyNote();

// The time the question on the screen has been there: a press answers it
// only once that is AnswerDelayMs, and one press answers it.
class PromptClock {
public:
    // The question has just been put on the screen.
    void shown() { shown_.start(); }
    // A press now may answer it: the question is there, unanswered, and has
    // been for AnswerDelayMs.
    bool answerable() const { return shown_.isValid() && shown_.elapsed() >= AnswerDelayMs; }
    // How long until a press may answer it; 0 when it may now.
    qint64 untilAnswerable() const {
        return shown_.isValid() ? qMax<qint64>(0, AnswerDelayMs - shown_.elapsed()) : 0;
    }
    // The question was answered: the next press waits for the next one.
    void answered() { shown_.invalidate(); }

private:
    QElapsedTimer shown_;
};

// What became of a radio. Waiting: not its turn yet.
enum class RadioOutcome { Waiting, Sent, Failed, Skipped, NotSent };

struct RadioState {
    RadioOutcome outcome = RadioOutcome::Waiting;
    QString reason; // why it failed
    QString device; // the device it went to, as messages name it
};

// The outcome as the record writes it: "sent", "failed: REASON", "skipped",
// "not sent"; empty for a radio still waiting.
QString outcomeText(const RadioState& state);

struct PortWords;

// A round's Sender for device: hands one image's frame to it through the
// Send sequence the settings window uses (sendImage, the same line
// settings) and returns once the bytes have left, with the device as
// messages name it. words are the face's: how to reach another device. A
// device that is there but in use says that another program or a Veskal
// window may be holding it, and offers no other device.
// The ports are learnt from ports (for "auto"), and a failed open offers
// only a USB cable instead, never one of the machine's own ports.
QString sendRoundFrame(const TConfigImage& image, const QString& device, const PortWords& words,
                       const PortLister& ports = availableSerialPorts);

class SendRound {
public:
    // Hands one image's frame to the device and returns once it has left,
    // with the device as messages name it; throws std::exception with the
    // reason when it cannot.
    using Sender = std::function<QString(const TConfigImage& image)>;

    // device is what the record names for a radio not sent; record may be
    // null (no record) and must outlive the round.
    SendRound(std::vector<RoundRadio> radios, QString device, Sender sender,
              SendRecord* record = nullptr);

    const std::vector<RoundRadio>& radios() const { return radios_; }
    const RadioState& state(std::size_t index) const { return states_.at(index); }
    // The radio whose turn it is; radios().size() once the round is over.
    std::size_t currentIndex() const { return current_; }
    const RoundRadio& current() const { return radios_.at(current_); }
    bool isOver() const { return current_ >= radios_.size(); }
    // The current radio's last send failed: it may be sent again (retry) or
    // left failed (skip).
    bool currentFailed() const;

    // Sends the current radio. Sent: the turn passes to the next. Failed:
    // the turn stays with it (currentFailed) for retry or skip. Throws only
    // what the record throws (std::runtime_error), once the outcome stands;
    // std::logic_error once the round is over.
    const RadioState& send();
    // Sends the current radio again after it failed: the same as send.
    const RadioState& retry() { return send(); }
    // Goes on without sending the current radio: it is skipped, or, when it
    // has just failed, stays failed.
    void skip();
    // Ends the round: every radio not done yet is not sent, and recorded so.
    void stop();

    // The question before the current radio: "Connect the radio of aurora
    // (MMSI 211234560), then press Enter (s skips, q stops)" on a terminal,
    // "... then press Send" in a window.
    QString prompt(RoundFace face) const;
    // The question after the current radio failed.
    QString failurePrompt(RoundFace face) const;
    // "3 of 5 radios sent, 1 skipped, 1 failed, 1 not sent after q".
    QString summary(RoundFace face) const;

    int count(RadioOutcome outcome) const;
    // Every radio whose outcome is not "sent", in the round's order.
    std::vector<std::size_t> notSent() const;

private:
    void record(std::size_t index);

    std::vector<RoundRadio> radios_;
    std::vector<RadioState> states_;
    QString device_;
    Sender sender_;
    SendRecord* record_;
    std::size_t current_ = 0;
};
