// SPDX-License-Identifier: GPL-3.0-or-later
#include "send_round.h"

#include "fleet_record.h"
#include "send_record.h"
#include "sentences.h"
#include "serial_link.h"
#include "session.h"

#include "mmsi_identity.h"
#include "profile_fields.h"
#include "strict_json.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>
#include <utility>

namespace {
// Builds the radios of a send round from profiles, checks them against each other, and steps
// through them one at a time. roundFiles turns arguments into files, readRoundRadio makes one a
// RoundRadio with its frame, and roundRefusals and roundWarnings look at the whole set; SendRound
// does not call them itself. SendRound keeps radios_ and states_ index for index, with current_ as
// the turn: send, skip and stop set a state, and record writes it out. sendRoundFrame does the
// work of a Sender: it opens the port, sends and closes.
QByteArray frameOf(const TConfigImage& image) {
    std::vector<std::uint8_t> txBuffer(TxBufferSize, 0);
    fillTxBuffer(txBuffer, normalisedAtStart(image));
    return QByteArray(reinterpret_cast<const char*>(txBuffer.data()),
                      static_cast<qsizetype>(txBuffer.size()));
}

QString keysOf(RoundFace face) {
    return face == RoundFace::Terminal ? QStringLiteral("Enter (s skips, q stops)")
                                       : QStringLiteral("Send");
}
} // namespace

QString tooEarlyNote() {
    return QStringLiteral("wait for the prompt");
}

// The braces fill RoundRadio by position, so this order must follow its fields. The image is kept
// as read; only the frame is made from the normalised one.
RoundRadio roundRadioOf(const SettingsDocument& document, const QString& file,
                        const QString& name) {
    return {file,
            document.label.name.value_or(name),
            fieldValueText(document.image, QStringLiteral("mmsi")),
            fieldValueText(document.image, QStringLiteral("atis-mmsi")),
            document.image,
            frameOf(document.image)};
}

RoundRadio readRoundRadio(const QString& path) {
    std::optional<SettingsDocument> document = readSettingsDocument(path, ContentRule::NamedFile);
    if (!document)
        throw FileError::noSuchFile(path);
    return roundRadioOf(*document, path, QFileInfo(path).completeBaseName());
}

namespace {
// The profiles of a folder in the order a round sends them.
QStringList folderFiles(const QString& argument) {
    const QDir folder(argument);
    QStringList names = folder.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    if (names.isEmpty())
        throw std::runtime_error(QStringLiteral("\"%1\" is a folder with no profile (*.json) in it")
                                     .arg(argument)
                                     .toStdString());
    // Names the record lists come first; removeOne takes each out of names, so a repeated name
    // counts once and one with no file is passed over. Record b, a, x with files a, b, c gives b,
    // a, c.
    QStringList ordered;
    for (const QString& name : readFleetRecord(argument).fileNames())
        if (names.removeOne(name))
            ordered << name;
    ordered << names;
    QStringList files;
    for (const QString& name : ordered)
        files << folder.filePath(name);
    return files;
}
} // namespace

QStringList roundFiles(const QStringList& arguments, const QString& standardStream) {
    QStringList files;
    for (const QString& argument : arguments) {
        if (argument != standardStream && QFileInfo(argument).isDir())
            files << folderFiles(argument);
        else
            files << argument;
    }
    return files;
}

QStringList roundRefusals(const std::vector<RoundRadio>& radios) {
    QStringList refusals;
    if (radios.size() < 2)
        return refusals;
    for (const RoundRadio& radio : radios)
        if (radio.mmsi.isEmpty())
            refusals << QStringLiteral("%1 has no MMSI: each radio of a round needs its own. A "
                                       "base profile does not belong among the vessels' profiles: "
                                       "move it out, or give the file its vessel's MMSI")
                            .arg(radio.file);
    using Identity = QString RoundRadio::*;
    const struct {
        Identity identity;
        const char* name;
    } identities[] = {{&RoundRadio::mmsi, "MMSI"}, {&RoundRadio::atisMmsi, "ATIS MMSI"}};
    for (const auto& identity : identities)
        for (std::size_t i = 0; i < radios.size(); ++i) {
            const QString& value = radios[i].*identity.identity;
            // Unset is not an identity: two radios without an ATIS MMSI do not clash.
            if (value.isEmpty())
                continue;
            // Each file is named with the next one that has its value: for files 1, 2 and 3 alike
            // the refusals are 1 with 2 and 2 with 3, not 1 with 3.
            for (std::size_t j = i + 1; j < radios.size(); ++j)
                if (radios[j].*identity.identity == value) {
                    refusals << QStringLiteral("%1 and %2 carry the same %3 %4: two radios that "
                                               "answer to one identity make a call point at the "
                                               "wrong boat. Give each vessel its own")
                                    .arg(radios[i].file, radios[j].file,
                                         QLatin1String(identity.name), value);
                    break; // the next file of the value names it with the one after it
                }
        }
    return refusals;
}

QStringList roundWarnings(const std::vector<RoundRadio>& radios) {
    QStringList warnings;
    for (const RoundRadio& radio : radios)
        if (const std::optional<QString> warning = mmsiWarning(radio.mmsi))
            warnings << QStringLiteral("%1: %2").arg(radio.file, *warning);
    return warnings;
}

QString mmsiText(const RoundRadio& radio) {
    return QStringLiteral("(MMSI %1)")
        .arg(radio.mmsi.isEmpty() ? QStringLiteral("unset") : radio.mmsi);
}

// filesNotRecordedAsSent and lastSentLines compare the recorded outcome with "sent" exactly, so
// changing that word would make existing logs read as if nothing was sent.
QString outcomeText(const RadioState& state) {
    switch (state.outcome) {
    case RadioOutcome::Waiting:
        return QString();
    case RadioOutcome::Sent:
        return QStringLiteral("sent");
    case RadioOutcome::Failed:
        return QStringLiteral("failed: ") + state.reason;
    case RadioOutcome::Skipped:
        return QStringLiteral("skipped");
    case RadioOutcome::NotSent:
        return QStringLiteral("not sent");
    }
    return QString();
}

// states_ takes its size from radios_, not from the parameter, which has been moved from by then.
// This needs radios_ declared before states_, as members are initialised in the order of
// declaration.
SendRound::SendRound(std::vector<RoundRadio> radios, QString device, Sender sender,
                     SendRecord* record)
    : radios_(std::move(radios)), states_(radios_.size()), device_(std::move(device)),
      sender_(std::move(sender)), record_(record) {}

bool SendRound::currentFailed() const {
    return !isOver() && states_[current_].outcome == RadioOutcome::Failed;
}

// The reference returned is to the radio just tried, even though the turn may have passed; states_
// never changes size, so later steps do not invalidate it.
const RadioState& SendRound::send() {
    if (isOver())
        throw std::logic_error("send after the round's end");
    RadioState& state = states_[current_];
    try {
        // If the sender throws, nothing is assigned here, and the device asked for stands in for
        // the one used.
        state.device = sender_(radios_[current_].image);
        state.outcome = RadioOutcome::Sent;
        // A retry that succeeds must not keep the reason of the failure before it.
        state.reason.clear();
    } catch (const std::exception& failure) {
        state.outcome = RadioOutcome::Failed;
        state.reason = QString::fromStdString(failure.what());
        state.device = device_;
    }
    // The turn passes before the record is written: a record that cannot
    // take the line must not make a radio that was sent look unsent.
    const std::size_t index = current_;
    if (state.outcome == RadioOutcome::Sent)
        ++current_;
    // Each try writes its own line: a radio that fails once and is then sent has a "failed" line
    // followed by a "sent" one.
    record(index);
    return state;
}

// A failed radio already has its line from send, so only the turn moves; otherwise the skip is
// recorded. Does nothing once the round is over.
void SendRound::skip() {
    if (isOver())
        return;
    const std::size_t index = current_++;
    if (states_[index].outcome != RadioOutcome::Failed) {
        states_[index] = {RadioOutcome::Skipped, QString(), device_};
        record(index);
    }
}

void SendRound::stop() {
    // A radio that has just failed keeps its failure; the others were never
    // sent.
    if (currentFailed())
        ++current_;
    // The radio whose turn it is counts as not sent too. current_ advances after the line is
    // written, so if the record throws, the turn stays at that radio and stop can be called again.
    for (; current_ < radios_.size(); ++current_) {
        states_[current_] = {RadioOutcome::NotSent, QString(), device_};
        record(current_);
    }
}

// current() throws std::out_of_range once the round is over, so ask isOver first; the same goes
// for failurePrompt.
QString SendRound::prompt(RoundFace face) const {
    return QStringLiteral("Connect the radio of %1 %2, then press %3")
        .arg(shownText(current().vessel), mmsiText(current()), keysOf(face));
}

QString SendRound::failurePrompt(RoundFace face) const {
    return face == RoundFace::Terminal
               ? QStringLiteral("Check the cable of %1, then press r to retry (Enter goes on, "
                                "q stops)")
                     .arg(shownText(current().vessel))
               : QStringLiteral("Check the cable of %1, then press Retry")
                     .arg(shownText(current().vessel));
}

// Counts of zero are left out, and radios still waiting are not mentioned: two sent of four,
// midway, reads "2 of 4 radios sent".
QString SendRound::summary(RoundFace face) const {
    QString summary =
        QStringLiteral("%1 of %2 radios sent").arg(count(RadioOutcome::Sent)).arg(radios_.size());
    if (const int skipped = count(RadioOutcome::Skipped))
        summary += QStringLiteral(", %1 skipped").arg(skipped);
    if (const int failed = count(RadioOutcome::Failed))
        summary += QStringLiteral(", %1 failed").arg(failed);
    if (const int stopped = count(RadioOutcome::NotSent))
        summary +=
            QStringLiteral(", %1 not sent after %2")
                .arg(stopped)
                .arg(face == RoundFace::Terminal ? QStringLiteral("q") : QStringLiteral("Stop"));
    return summary;
}

int SendRound::count(RadioOutcome outcome) const {
    int n = 0;
    for (const RadioState& state : states_)
        n += state.outcome == outcome ? 1 : 0;
    return n;
}

// Radios still waiting are included, so before the end this also lists those whose turn has not
// come.
std::vector<std::size_t> SendRound::notSent() const {
    std::vector<std::size_t> indexes;
    for (std::size_t i = 0; i < states_.size(); ++i)
        if (states_[i].outcome != RadioOutcome::Sent)
            indexes.push_back(i);
    return indexes;
}

void SendRound::record(std::size_t index) {
    if (record_)
        record_->record(radios_[index], states_[index].device, outcomeText(states_[index]));
}

QString sendRoundFrame(const TConfigImage& image, const QString& device, const PortWords& words,
                       const PortLister& ports) {
    SerialPortControl control([device](int) { return device; });
    PortWords ours = words;
    ours.onlyCables = true;
    control.setPortWords(ours);
    control.setPortLister(ports);
    std::vector<std::uint8_t> txBuffer(TxBufferSize, 0);
    try {
        // Normalised as in frameOf, whose bytes are what the record hashes: the two must stay
        // alike for the hash to tell what was sent.
        sendImage(control, normalisedAtStart(image), txBuffer);
    } catch (const PortError& failure) {
        if (!failure.busy)
            throw;
        // The device is there and the user may use it: it is in use, maybe
        // by a Veskal window, and no other device is the answer.
        throw std::runtime_error(
            (failure.port + QStringLiteral(": ") +
             joinSentences({failure.reason,
                            QStringLiteral("Another program or a Veskal window may be holding "
                                           "it: close it, then send again")}))
                .toStdString());
    }
    control.setPortOpen(false); // returns once the bytes have left
    return control.describePort();
}
