// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli_command.h"
#include "commands.h"

#include "serial_link.h"
#include "session.h"

#include <QCoreApplication>

// send FILE --port DEVICE: the frame the window sends after loading FILE
// and pressing Send without an edit, through the same Send sequence, on
// the same line settings; it returns once the bytes have left.
int sendCommand(const QStringList& arguments) {
    CommandLine commandLine(
        QStringLiteral("send"), QStringLiteral("FILE --port DEVICE"),
        QStringLiteral("Sends the settings of FILE to the radio on DEVICE, exactly as the window "
                       "sends them after loading FILE: 98 bytes at 4800 baud, 8 data bits, no "
                       "parity, 1 stop bit. Waits until they have left."));
    commandLine.addSettingsFile(QStringLiteral("FILE"));
    const QCommandLineOption port(
        {QStringLiteral("p"), QStringLiteral("port")},
        QStringLiteral("The serial device: /dev/ttyUSB0, COM3 (list-ports lists them)."),
        QStringLiteral("DEVICE"));
    commandLine.parser.addOption(port);
    if (const auto ended = commandLine.read(arguments, 1, 1))
        return *ended;
    if (const auto ended = commandLine.require(port))
        return *ended;
    return runCommand([&] {
        const TConfigImage image =
            normalisedAtStart(readSettingsFile(commandLine.positional().at(0)).image);
        // The serial port's notifiers want an application object.
        int argc = 1;
        char name[] = "veskal-cli";
        char* argv[] = {name, nullptr};
        const QCoreApplication application(argc, argv);
        const QString device = commandLine.parser.value(port);
        SerialPortControl control([device](int) { return device; });
        control.setPortWords({{}, [](int, const QString& device) {
                                  return QStringLiteral("Give --port %1 to send there").arg(device);
                              }});
        std::vector<std::uint8_t> txBuffer(TxBufferSize, 0);
        sendImage(control, image, txBuffer);
        control.setPortOpen(false); // returns once the bytes have left
        printText(QStringLiteral("%1 bytes handed to %2\n")
                      .arg(QString::number(txBuffer.size()), control.describePort()));
        return Success;
    });
}
