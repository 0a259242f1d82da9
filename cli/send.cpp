// SPDX-License-Identifier: GPL-3.0-or-later
#include "command.h"
#include "files.h"

#include "port_list.h"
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
    // The 32 bytes of the hash become 64 lower-case hex digits.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The frame as two hex digits a byte, 16 bytes a line, then its SHA-256.
QString frameText(const QByteArray& frame) {
    QString text;
    // mid() stops at the end of the frame, so the last line may be short: 98 bytes give six lines
    // of 16 and one of 2.
    for (qsizetype i = 0; i < frame.size(); i += 16)
        text += QString::fromLatin1(frame.mid(i, 16).toHex(' ')) + QLatin1Char('\n');
    // The hash is taken over the bytes of the frame, not over the hex text printed above it.
    return text + QStringLiteral("sha256: ") + sha256Of(frame) + QLatin1Char('\n');
}

// Shared by the words for a port that fails to open and by the choice of a USB cable, so both
// suggest a port as it is typed: COM3 becomes "--port COM3".
QString portOption(const QString& device) {
    return QStringLiteral("--port %1").arg(device);
}

// Hands one frame to the device and waits until it has left. Returns the
// device as messages name it.
QString sendFrame(const TConfigImage& image, const QString& device, const PortLister& ports) {
    // The command's own advice for a port that fails to open; messages name
    // the device itself.
    PortWords words;
    // The number that comes with the device is not used: on a command line a port is named by its
    // device alone.
    words.sendThere = [](int, const QString& other) {
        return QStringLiteral("Give --port %1 to send there").arg(other);
    };
    words.option = [](int, const QString& other) { return portOption(other); };
    return sendRoundFrame(image, device, words, ports);
}

// send FILE|FOLDER... --port DEVICE: the frame the window sends after
// loading each FILE and pressing Send without an edit, through the same
// Send sequence, on the same line settings.
class SendCommand : public Command {
public:
    // run() and notSentText() look the options up by their long names, so a name changed here must
    // change in both.
    SendCommand() {
        name = QStringLiteral("send");
        syntax = QStringLiteral("FILE|FOLDER... --port DEVICE");
        summary = QStringLiteral("Sends the settings to the radio on DEVICE.");
        description = QStringLiteral(
            "Sends the settings of each FILE to the radio on DEVICE, exactly as the window "
            "sends them after loading FILE: 98 bytes at 4800 baud, 8 data bits, no parity, 1 "
            "stop bit, and waits until they have left. A FOLDER stands for its profiles "
            "(*.json): a folder fleet made in the sheet's row order (from its record), a "
            "profile added since after them in name order; any other folder in name order. "
            "Every file is read before the first radio; a round of several refuses to start "
            "when a profile has no MMSI (the base among the vessels) or two files carry the "
            "same MMSI or ATIS MMSI, naming both. An MMSI that is no ship station's, or whose "
            "MID is not allocated, is sent with a warning. With several radios, on a terminal "
            "it asks before each one to connect it (Enter sends, s skips, q stops: each key "
            "acts as it is pressed), and only a key pressed once the question has been shown "
            "for half a second answers it; after a failure, r sends that radio "
            "again, Enter goes on. Without a terminal it needs --yes, and goes on after a "
            "failure. A round ends with the radios not sent and the one command that sends "
            "exactly those. Exits 0 when every radio was sent, 1 when any failed, was skipped "
            "or was not sent.");
        arguments = {{QStringLiteral("FILE"), QStringLiteral("A settings image or a text profile; "
                                                             "- for standard input.")},
                     {QStringLiteral("FOLDER"), QStringLiteral("A folder of profiles.")}};
        options = {{{QStringLiteral("p"), QStringLiteral("port")},
                    QStringLiteral("DEVICE"),
                    QStringLiteral("The serial device: /dev/ttyUSB0, COM3 (list-ports lists "
                                   "them), a path from the current folder (./cable), or auto: "
                                   "the one USB serial cable plugged in, whatever its name, "
                                   "found anew for each radio; without one such cable, the "
                                   "round stops before its first radio.")},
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
                                   "file (with / on every system), name, MMSI, ATIS MMSI, "
                                   "device, the frame's SHA-256 and the outcome (sent, skipped, "
                                   "failed and why, or not sent after q). A new LOG starts with "
                                   "a UTF-8 byte-order mark and a header; a cell a spreadsheet "
                                   "would take for a formula is written as text, behind a "
                                   "single quote.")},
                   {{QStringLiteral("resume")},
                    QStringLiteral("LOG"),
                    QStringLiteral("Sends only the radios of the round that LOG does not record "
                                   "as sent, and appends to LOG unless --log names another.")}};
        // No upper limit is set: a round may name many files and folders, and run() decides by
        // their number whether it has to ask.
        leastArguments = 1;
    }

    // Nothing is sent until the files are read, the identities checked, the radios already sent
    // left out and, for auto, a cable found. A single radio reports its failure by throwing; a
    // round of several prints failures, goes on, and ends with a summary.
    int run(Call& call) const override {
        const bool dryRun = call.isSet(QStringLiteral("dry-run"));
        // required() is not reached in a dry run, so --dry-run works without --port and the device
        // stays empty.
        const QString device =
            dryRun ? QString() : deviceOfWord(call.required(QStringLiteral("port")));
        // Folders are expanded before anything is counted. A folder with one profile is therefore
        // a single radio: no question is asked and --yes is not needed.
        const QStringList files = roundFiles(call.positional());
        // The first read takes standard input to its end, so a second "-" would have nothing to
        // read.
        if (files.count(QStringLiteral("-")) > 1)
            throw UsageError("Standard input can be only one of the files.");
        const bool several = files.size() > 1;
        // Questions are asked only for several radios that are really sent without --yes. Three
        // files with --dry-run give several but not ask, so no terminal is needed.
        const bool ask = several && !dryRun && !call.isSet(QStringLiteral("yes"));
        if (ask && !call.console.isTerminal())
            throw UsageError("Several radios without a terminal to ask before each: give "
                             "--yes to send to them in turn.");
        // The file's bytes and the key presses would come from the same stream, and reading the
        // file uses it up.
        if (ask && files.contains(QStringLiteral("-")))
            throw UsageError("Standard input cannot both hold a file and answer.");
        const QString resumed = call.value(QStringLiteral("resume"));
        // --log wins over --resume as the place to append to. With neither, the path is empty and
        // no record is kept.
        const QString logPath =
            call.isSet(QStringLiteral("log")) ? call.value(QStringLiteral("log")) : resumed;

        // Every file is read and the round checked before the first radio:
        // a bad file, or two radios with one identity, stop the round
        // before it starts.
        std::vector<RoundRadio> radios;
        // Standard input has to be read through the console and gets a name for messages; named
        // files go through readRoundRadio(). The list keeps the order of the files, which is the
        // order of sending.
        for (const QString& file : files) {
            noteOpenWindow(file, call.console);
            if (isStandardStream(file))
                radios.push_back(roundRadioOf(readDocument(file, call.console), file,
                                              QStringLiteral("standard input")));
            else
                radios.push_back(readRoundRadio(file));
        }
        for (const QString& warning : roundWarnings(radios))
            call.console.error(QStringLiteral("warning: ") + warning);
        // A dry run shows what a round would refuse, and its frames all the
        // same.
        const QStringList refusals = roundRefusals(radios);
        if (dryRun)
            for (const QString& refusal : refusals)
                call.console.error(QStringLiteral("warning: ") + refusal);
        // The refusals are printed first and a single error is thrown after them, so the user can
        // put them all right before the next try.
        if (!refusals.isEmpty() && !dryRun) {
            for (const QString& refusal : refusals)
                call.console.error(refusal);
            throw std::runtime_error("Nothing was sent: the round stops before its first radio.");
        }
        // The assignment inside the condition is meant: with --resume, radios shrinks to those
        // left to send, and an empty rest ends the run as a success. This comes after the checks,
        // so an identity shared with a radio already sent still stops the round. Without --resume
        // the list is left alone.
        if (!resumed.isEmpty() && !(radios = leftToSend(radios, resumed, call.console)).size()) {
            call.console.print(QStringLiteral("Every radio of the round is recorded as sent in "
                                              "%1: nothing to send\n")
                                   .arg(resumed));
            return Success;
        }

        // Returns before a port is looked for and before the log is opened, so a dry run adds no
        // line to LOG. With --resume it shows only the frames still to be sent.
        if (dryRun) {
            QString text;
            for (const RoundRadio& radio : radios) {
                // Still counts the files as named, not what --resume left: a round of five with
                // one left prints that frame under its heading.
                if (several)
                    text += QStringLiteral("%1 %2:\n").arg(radio.file, mmsiText(radio));
                text += frameText(radio.frame);
            }
            call.console.print(text);
            return Success;
        }

        // auto with no one cable to send to would fail every radio in turn:
        // the round stops before the first, and names what it looked for.
        if (isAutoDevice(device)) {
            const SerialPortList ports = call.console.serialPorts();
            // The cable found is used only for this check. device stays "auto", so the cable is
            // looked for again at each radio and may be a different one by then.
            const UsbCableChoice cable = chooseUsbCable(ports, portOption, true);
            if (cable.device.isEmpty()) {
                const QString why =
                    QStringLiteral("--port auto looks for the one USB serial cable plugged in (a "
                                   "serial port with a USB vendor and product id): %1")
                        .arg(joinSentences({cable.reason, cable.ports}));
                // For a single radio the reason is itself the error. For a round it is printed,
                // and the error then says that nothing was sent.
                if (!several)
                    throw std::runtime_error(why.toStdString());
                call.console.error(why);
                throw std::runtime_error(
                    "Nothing was sent: the round stops before its first radio.");
            }
        }

        // Opened only now, so a round stopped by the checks above has not touched LOG. It stays
        // null without a path, and the round then gets a null pointer.
        std::unique_ptr<SendRecord> log;
        if (!logPath.isEmpty())
            log = std::make_unique<SendRecord>(logPath);
        if (log && !log->repair().isEmpty())
            call.console.error(QStringLiteral("note: the log \"%1\" was cut off before: %2")
                                   .arg(logPath, log->repair()));
        // The serial port's notifiers want an application object.
        std::unique_ptr<QCoreApplication> application;
        int argc = 1;
        // A writable array, since Qt takes its arguments as char** and a string literal is
        // constant. argv ends with a null pointer, as the one given to main() does.
        char program[] = "veskal-cli";
        char* argv[] = {program, nullptr};
        // Qt allows one application object at a time, so one that already exists is used as it is.
        if (!QCoreApplication::instance())
            application = std::make_unique<QCoreApplication>(argc, argv);

        // The radios move into the round, so from here on they are read through round.radios().
        // device is captured by reference and the log passed as a bare pointer; both are declared
        // before the round and so outlive it.
        SendRound round(
            std::move(radios), device,
            [&device, ports = call.console.serialPorts](const TConfigImage& image) {
                return sendFrame(image, device, ports);
            },
            log.get());
        // A question is answered by a key pressed once it has been shown
        // (Console::answer); the end of the input stops the round.
        while (!round.isOver()) {
            // Without questions the loop goes straight to sending. With them, q and s are handled
            // here, and any other answer, such as Enter, sends.
            if (ask) {
                const QByteArray word =
                    call.console.answer(round.prompt(RoundFace::Terminal), "sq");
                if (word == "q") {
                    round.stop();
                    break;
                }
                // The loop has no index of its own: the round knows which radio is current, and
                // skip() is what moves it past this one before the next question.
                if (word == "s") {
                    round.skip();
                    continue;
                }
            }
            // Taken before send(), because the messages below are about this radio even when the
            // round has moved on to the next by then.
            const RoundRadio& radio = round.current();
            // Runs once for each try at the same radio; only the answer r brings it round again.
            for (;;) {
                const RadioState& state = round.send();
                // Nothing here moves the round on after a success, so it relies on send() doing
                // that. Otherwise the outer loop would send to the same radio again.
                if (state.outcome == RadioOutcome::Sent) {
                    call.console.print(QStringLiteral("%1 %2: %3 bytes handed to %4\n")
                                           .arg(radio.file, mmsiText(radio),
                                                QString::number(radio.frame.size()), state.device));
                    break;
                }
                // A single radio has no question and no summary: the reason becomes the command's
                // error.
                if (!several)
                    throw std::runtime_error(state.reason.toStdString());
                call.console.error(QStringLiteral("%1: %2").arg(radio.file, state.reason));
                // Without questions the word stays empty, which leads to skip() below: an
                // unattended round goes on to the next radio after a failure.
                const QByteArray word =
                    ask ? call.console.answer(round.failurePrompt(RoundFace::Terminal), "rsq")
                        : QByteArray();
                if (word == "r")
                    continue;
                // After stop() the break leaves only the inner loop; the outer one then ends
                // because the round is over. Enter and s both pass over the failed radio.
                if (word == "q")
                    round.stop();
                else
                    round.skip();
                break;
            }
        }
        if (several)
            call.console.print(round.summary(RoundFace::Terminal) + QLatin1Char('\n') +
                               notSentText(round, call, logPath));
        // Compared with the radios of this round only. Of five named with two recorded as sent,
        // three remain, and three sent make a success; one skipped or failed makes it Failed.
        return round.count(RadioOutcome::Sent) == static_cast<int>(round.radios().size()) ? Success
                                                                                          : Failed;
    }

private:
    // The radios of the round that the record resumed from does not record
    // as sent; a note says how many it leaves out.
    static std::vector<RoundRadio> leftToSend(const std::vector<RoundRadio>& radios,
                                              const QString& record, Console& console) {
        // The names are gathered first so that the record is asked once for the whole round, not
        // once for each radio.
        QStringList files;
        for (const RoundRadio& radio : radios)
            files << radio.file;
        const QStringList rest = filesNotRecordedAsSent(files, record);
        std::vector<RoundRadio> left;
        // Goes through the radios and not through the names returned, so the rest keeps the order
        // of the round.
        for (const RoundRadio& radio : radios)
            if (rest.contains(radio.file))
                left.push_back(radio);
        // left is taken from radios, so the difference cannot fall below zero. Five radios with
        // three left give "2 of 5"; with none left out there is no note.
        if (const std::size_t sent = radios.size() - left.size())
            console.error(QStringLiteral("note: %1 of %2 radios left out: %3 records them as sent")
                              .arg(sent)
                              .arg(radios.size())
                              .arg(record));
        return left;
    }

    // The radios not sent, and the one command that sends exactly those.
    static QString notSentText(const SendRound& round, const Call& call, const QString& logPath) {
        // These are indexes into round.radios(), and round.state() takes the same ones, so file
        // and outcome belong together. With none, the text is empty and the summary stands alone.
        const std::vector<std::size_t> notSent = round.notSent();
        if (notSent.empty())
            return QString();
        QString text = QStringLiteral("Not sent:\n");
        QStringList command{QStringLiteral("veskal-cli"), QStringLiteral("send")};
        for (const std::size_t index : notSent) {
            const RoundRadio& radio = round.radios()[index];
            text += QStringLiteral("  %1 %2: %3\n")
                        .arg(radio.file, mmsiText(radio), outcomeText(round.state(index)));
            // Quoted for the shell, so that a path with a space stays one argument when the user
            // pastes the command.
            command << platform::shellWord(radio.file);
        }
        // The port is repeated as the user typed it, not as the device it led to, so auto stays
        // auto. A dry run returns before this point, so --port was given.
        command << QStringLiteral("--port") << platform::shellWord(call.value("port"));
        // logPath may have come from --log or from --resume; either way the new command appends to
        // the same file. --resume is not repeated, since the command already names just the radios
        // that remain.
        if (!logPath.isEmpty())
            command << QStringLiteral("--log") << platform::shellWord(logPath);
        // Carried over because several radios without a terminal are refused unless --yes is
        // given.
        if (call.isSet(QStringLiteral("yes")))
            command << QStringLiteral("--yes");
        return text + QStringLiteral("To send them: ") + command.join(QLatin1Char(' ')) +
               QLatin1Char('\n');
    }
};
} // namespace

// The way for the rest of the program to get this command, as the class is local to the file.
// Ownership goes to the caller.
std::unique_ptr<Command> makeSendCommand() {
    return std::make_unique<SendCommand>();
}

} // namespace cli
