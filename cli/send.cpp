// SPDX-License-Identifier: GPL-3.0-or-later
#include "command.h"
#include "files.h"

#include "send_record.h"
#include "send_round.h"
#include "sentences.h"
#include "serial_link.h"
#include "session.h"

#include <QCoreApplication>
#include <QCryptographicHash>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace cli {
namespace {
QString sha256Of(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The frame as two hex digits a byte, 16 bytes a line, then its SHA-256.
QString frameText(const QByteArray& frame) {
    QString text;
    for (qsizetype i = 0; i < frame.size(); i += 16)
        text += QString::fromLatin1(frame.mid(i, 16).toHex(' ')) + QLatin1Char('\n');
    return text + QStringLiteral("sha256: ") + sha256Of(frame) + QLatin1Char('\n');
}

// Hands one frame to the device and waits until it has left. Returns the
// device as messages name it.
QString sendFrame(const TConfigImage& image, const QString& device) {
    SerialPortControl control([device](int) { return device; });
    // The command's own advice for a port that fails to open; messages name
    // the device itself.
    control.setPortWords({{}, [](int, const QString& other) {
                              return QStringLiteral("Give --port %1 to send there").arg(other);
                          }});
    std::vector<std::uint8_t> txBuffer(TxBufferSize, 0);
    try {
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

// send FILE|FOLDER... --port DEVICE: the frame the window sends after
// loading each FILE and pressing Send without an edit, through the same
// Send sequence, on the same line settings.
class SendCommand : public Command {
public:
    SendCommand() {
        name = QStringLiteral("send");
        syntax = QStringLiteral("FILE|FOLDER... --port DEVICE");
        summary = QStringLiteral("Sends the settings to the radio on DEVICE.");
        description = QStringLiteral(
            "Sends the settings of each FILE to the radio on DEVICE, exactly as the window "
            "sends them after loading FILE: 98 bytes at 4800 baud, 8 data bits, no parity, 1 "
            "stop bit, and waits until they have left. A FOLDER stands for its profiles "
            "(*.json) in name order. With several radios, on a terminal it asks before each one "
            "to connect it (Enter sends, s skips, q stops); without a terminal it needs --yes. "
            "Exits 0 when every radio was sent, 1 when any failed or was skipped.");
        arguments = {{QStringLiteral("FILE"), QStringLiteral("A settings image or a text profile; "
                                                             "- for standard input.")},
                     {QStringLiteral("FOLDER"), QStringLiteral("A folder of profiles.")}};
        options = {{{QStringLiteral("p"), QStringLiteral("port")},
                    QStringLiteral("DEVICE"),
                    QStringLiteral("The serial device: /dev/ttyUSB0, COM3 (list-ports lists "
                                   "them).")},
                   {{QStringLiteral("n"), QStringLiteral("dry-run")},
                    QString(),
                    QStringLiteral("Opens no port: prints each frame, 16 bytes a line in hex, "
                                   "then its SHA-256.")},
                   {{QStringLiteral("y"), QStringLiteral("yes")},
                    QString(),
                    QStringLiteral("Sends to every radio in turn without asking.")},
                   {{QStringLiteral("log")},
                    QStringLiteral("LOG"),
                    QStringLiteral("Appends a CSV line for each radio to LOG: the UTC time, "
                                   "file, name, MMSI, ATIS MMSI, device, the frame's SHA-256 and "
                                   "the outcome (sent, skipped, or failed and why); a new LOG "
                                   "starts with a header.")}};
        leastArguments = 1;
    }

    int run(Call& call) const override {
        const bool dryRun = call.isSet(QStringLiteral("dry-run"));
        const QString device = dryRun ? QString() : call.required(QStringLiteral("port"));
        const QStringList files = roundFiles(call.positional());
        if (files.count(QStringLiteral("-")) > 1)
            throw UsageError("Standard input can be only one of the files.");
        const bool several = files.size() > 1;
        const bool ask = several && !dryRun && !call.isSet(QStringLiteral("yes"));
        if (ask && !call.console.isTerminal())
            throw UsageError("Several radios without a terminal to ask before each: give "
                             "--yes to send to them in turn.");
        if (ask && files.contains(QStringLiteral("-")))
            throw UsageError("Standard input cannot both hold a file and answer.");

        // Every file is read before the first radio: a bad one stops the
        // round before it starts.
        std::vector<RoundRadio> radios;
        for (const QString& file : files) {
            noteOpenWindow(file, call.console);
            if (isStandardStream(file))
                radios.push_back(roundRadioOf(readDocument(file, call.console), file,
                                              QStringLiteral("standard input")));
            else
                radios.push_back(readRoundRadio(file));
        }

        if (dryRun) {
            QString text;
            for (const RoundRadio& radio : radios) {
                if (several)
                    text += QStringLiteral("%1 %2:\n").arg(radio.file, mmsiText(radio));
                text += frameText(radio.frame);
            }
            call.console.print(text);
            return Success;
        }

        std::unique_ptr<SendRecord> log;
        if (call.isSet(QStringLiteral("log")))
            log = std::make_unique<SendRecord>(call.value(QStringLiteral("log")));
        // The serial port's notifiers want an application object.
        std::unique_ptr<QCoreApplication> application;
        int argc = 1;
        char program[] = "veskal-cli";
        char* argv[] = {program, nullptr};
        if (!QCoreApplication::instance())
            application = std::make_unique<QCoreApplication>(argc, argv);

        SendRound round(
            std::move(radios), device,
            [&device](const TConfigImage& image) { return sendFrame(image, device); }, log.get());
        while (!round.isOver()) {
            if (ask) {
                call.console.err((round.prompt(RoundFace::Terminal) + QLatin1Char(' ')).toUtf8());
                const std::optional<QByteArray> answer = call.console.readLine();
                const QByteArray word = answer ? answer->trimmed().toLower() : QByteArray("q");
                if (word == "q") {
                    round.stop();
                    break;
                }
                if (word == "s") {
                    round.skip();
                    continue;
                }
            }
            const RoundRadio& radio = round.current();
            const RadioState& state = round.send();
            if (state.outcome == RadioOutcome::Sent) {
                call.console.print(QStringLiteral("%1 %2: %3 bytes handed to %4\n")
                                       .arg(radio.file, mmsiText(radio),
                                            QString::number(radio.frame.size()), state.device));
                continue;
            }
            if (!several)
                throw std::runtime_error(state.reason.toStdString());
            call.console.error(QStringLiteral("%1: %2").arg(radio.file, state.reason));
            round.skip();
        }
        if (several)
            call.console.print(round.summary(RoundFace::Terminal) + QLatin1Char('\n'));
        return round.count(RadioOutcome::Sent) == static_cast<int>(round.radios().size()) ? Success
                                                                                          : Failed;
    }
};
} // namespace

std::unique_ptr<Command> makeSendCommand() {
    return std::make_unique<SendCommand>();
}

} // namespace cli
