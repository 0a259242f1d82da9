// SPDX-License-Identifier: GPL-3.0-or-later
#include "command.h"
#include "files.h"

#include "profile_fields.h"
#include "record_file.h"
#include "sentences.h"
#include "serial_link.h"
#include "session.h"
#include "strict_json.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace cli {
namespace {
// One radio of a round: the file, what it is called, and its frame.
struct Radio {
    QString file;
    QString vessel; // the profile's name, or the file's own without .json
    QString mmsi;
    QString atisMmsi;
    QByteArray frame;
};

QByteArray frameOf(const TConfigImage& image) {
    std::vector<std::uint8_t> txBuffer(TxBufferSize, 0);
    fillTxBuffer(txBuffer, normalisedAtStart(image));
    return QByteArray(reinterpret_cast<const char*>(txBuffer.data()),
                      static_cast<qsizetype>(txBuffer.size()));
}

QString sha256Of(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// "(MMSI 211234560)", or "(MMSI unset)".
QString mmsiText(const Radio& radio) {
    return QStringLiteral("(MMSI %1)")
        .arg(radio.mmsi.isEmpty() ? QStringLiteral("unset") : radio.mmsi);
}

// The frame as two hex digits a byte, 16 bytes a line, then its SHA-256.
QString frameText(const QByteArray& frame) {
    QString text;
    for (qsizetype i = 0; i < frame.size(); i += 16)
        text += QString::fromLatin1(frame.mid(i, 16).toHex(' ')) + QLatin1Char('\n');
    return text + QStringLiteral("sha256: ") + sha256Of(frame) + QLatin1Char('\n');
}

// A folder stands for its profiles, in name order.
QStringList filesOf(const QStringList& arguments) {
    QStringList files;
    for (const QString& argument : arguments) {
        if (!isStandardStream(argument) && QFileInfo(argument).isDir()) {
            const QDir folder(argument);
            const QStringList names =
                folder.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
            if (names.isEmpty())
                throw std::runtime_error(QStringLiteral("\"%1\" is a folder with no profile "
                                                        "(*.json) in it")
                                             .arg(argument)
                                             .toStdString());
            for (const QString& name : names)
                files << folder.filePath(name);
        } else {
            files << argument;
        }
    }
    return files;
}

QString csvField(const QString& text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The commissioning record: one CSV line a radio, appended and on the disk
// before the next radio, so that what happened stays even if the round
// breaks off or the power is cut (RecordFile).
class SendLog {
public:
    SendLog(const QString& path, Console& console) {
        try {
            file_ = std::make_unique<RecordFile>(
                path,
                QByteArrayLiteral("time,file,name,mmsi,atis-mmsi,device,frame-sha256,outcome"));
        } catch (const FileError& failure) {
            throw std::runtime_error(QStringLiteral("Cannot open the log \"%1\". %2")
                                         .arg(path, failure.reason)
                                         .toStdString());
        }
        if (!file_->repair().isEmpty())
            console.error(QStringLiteral("note: the log \"%1\" was cut off before: %2")
                              .arg(path, file_->repair()));
    }

    void record(const Radio& radio, const QString& device, const QString& outcome) {
        QStringList fields{QDateTime::currentDateTimeUtc().toString(Qt::ISODate),
                           radio.file,
                           radio.vessel,
                           radio.mmsi,
                           radio.atisMmsi,
                           device,
                           sha256Of(radio.frame),
                           outcome};
        for (QString& field : fields)
            field = csvField(field);
        append(fields.join(QLatin1Char(',')));
    }

private:
    void append(const QString& line) {
        try {
            file_->append(line.toUtf8());
        } catch (const FileError& failure) {
            throw std::runtime_error(QStringLiteral("Cannot write the log \"%1\". %2")
                                         .arg(file_->path(), failure.reason)
                                         .toStdString());
        }
    }

    std::unique_ptr<RecordFile> file_;
};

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
        const QStringList files = filesOf(call.positional());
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
        std::vector<Radio> radios;
        std::vector<TConfigImage> images;
        for (const QString& file : files) {
            noteOpenWindow(file, call.console);
            const Document document = readDocument(file, call.console);
            Radio radio{file,
                        document.label.name.value_or(isStandardStream(file)
                                                         ? QStringLiteral("standard input")
                                                         : QFileInfo(file).completeBaseName()),
                        fieldValueText(document.image, QStringLiteral("mmsi")),
                        fieldValueText(document.image, QStringLiteral("atis-mmsi")),
                        frameOf(document.image)};
            radios.push_back(radio);
            images.push_back(document.image);
        }

        if (dryRun) {
            QString text;
            for (const Radio& radio : radios) {
                if (several)
                    text += QStringLiteral("%1 %2:\n").arg(radio.file, mmsiText(radio));
                text += frameText(radio.frame);
            }
            call.console.print(text);
            return Success;
        }

        std::unique_ptr<SendLog> log;
        if (call.isSet(QStringLiteral("log")))
            log = std::make_unique<SendLog>(call.value(QStringLiteral("log")), call.console);
        // The serial port's notifiers want an application object.
        std::unique_ptr<QCoreApplication> application;
        int argc = 1;
        char program[] = "veskal-cli";
        char* argv[] = {program, nullptr};
        if (!QCoreApplication::instance())
            application = std::make_unique<QCoreApplication>(argc, argv);

        int sent = 0, skipped = 0, failed = 0;
        std::size_t next = 0;
        for (; next < radios.size(); ++next) {
            const Radio& radio = radios[next];
            if (ask) {
                call.console.err(QStringLiteral("Connect the radio of %1 %2, then press Enter "
                                                "(s skips, q stops) ")
                                     .arg(shownText(radio.vessel), mmsiText(radio))
                                     .toUtf8());
                const std::optional<QByteArray> answer = call.console.readLine();
                const QByteArray word = answer ? answer->trimmed().toLower() : QByteArray("q");
                if (word == "q")
                    break;
                if (word == "s") {
                    ++skipped;
                    if (log)
                        log->record(radio, device, QStringLiteral("skipped"));
                    continue;
                }
            }
            try {
                const QString named = sendFrame(images[next], device);
                ++sent;
                if (log)
                    log->record(radio, named, QStringLiteral("sent"));
                call.console.print(QStringLiteral("%1 %2: %3 bytes handed to %4\n")
                                       .arg(radio.file, mmsiText(radio),
                                            QString::number(radio.frame.size()), named));
            } catch (const OutputError&) {
                throw;
            } catch (const std::exception& failure) {
                const QString reason = QString::fromStdString(failure.what());
                ++failed;
                if (log)
                    log->record(radio, device, QStringLiteral("failed: ") + reason);
                if (!several)
                    throw;
                call.console.error(QStringLiteral("%1: %2").arg(radio.file, reason));
            }
        }
        const int stopped = static_cast<int>(radios.size() - next);
        if (several) {
            QString summary = QStringLiteral("%1 of %2 radios sent").arg(sent).arg(radios.size());
            if (skipped)
                summary += QStringLiteral(", %1 skipped").arg(skipped);
            if (failed)
                summary += QStringLiteral(", %1 failed").arg(failed);
            if (stopped)
                summary += QStringLiteral(", %1 not sent after q").arg(stopped);
            call.console.print(summary + QLatin1Char('\n'));
        }
        return sent == static_cast<int>(radios.size()) ? Success : Failed;
    }
};
} // namespace

std::unique_ptr<Command> makeSendCommand() {
    return std::make_unique<SendCommand>();
}

} // namespace cli
