// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial_link.h"

#include "sentences.h"
#include "serial_platform.h"

#include <QDeadlineTimer>
#include <QDir>

#include <algorithm>
#include <stdexcept>

QString deviceOfWord(const QString& word) {
    if (!word.contains(QLatin1Char('/')) && !word.contains(QDir::separator()))
        return word;
    if (!QDir::isRelativePath(word) || word.startsWith(QLatin1String("\\\\.\\")))
        return word;
    return QDir::toNativeSeparators(QDir::current().absoluteFilePath(QDir::cleanPath(word)));
}

PortError::PortError(QString port, QString reason, QString access, bool busy, QString otherPorts)
    : std::runtime_error(QStringLiteral("%1: %2")
                             .arg(port, joinSentences({reason, access, otherPorts}))
                             .toStdString()),
      port(std::move(port)), reason(std::move(reason)), access(std::move(access)), busy(busy),
      otherPorts(std::move(otherPorts)) {}

SerialPortControl::SerialPortControl(QObject* parent)
    : SerialPortControl(defaultDeviceForPort, parent) {}

SerialPortControl::SerialPortControl(DeviceForPort deviceForPort, QObject* parent)
    : QObject(parent), deviceForPort_(std::move(deviceForPort)) {}

SerialPortControl::~SerialPortControl() {
    if (!port_.isOpen())
        return;
    drainOutput();
    port_.close();
}

QString SerialPortControl::defaultDeviceForPort(int port) {
    return serial_platform::defaultDeviceForPort(port);
}

void SerialPortControl::setDeviceForPort(DeviceForPort deviceForPort) {
    deviceForPort_ = std::move(deviceForPort);
}

void SerialPortControl::setPortLister(PortLister lister) {
    portLister_ = std::move(lister);
}

QString SerialPortControl::deviceSummaryForPort(int port) const {
    const QString device = deviceForPort_(port);
    if (isAutoDevice(device))
        return QStringLiteral("Opens the USB cable present at Send");
    return deviceSummary(device, portLister_());
}

bool SerialPortControl::PortOpen() const {
    return port_.isOpen();
}

void SerialPortControl::setPortOpen(bool open) {
    if (open == port_.isOpen())
        return;
    if (open)
        openPort();
    else
        closePort();
}

void SerialPortControl::setCommPort(int port) {
    commPort_ = port;
}
void SerialPortControl::setSThreshold(int) {}
void SerialPortControl::setOutBufferCount(int) {}

void SerialPortControl::openPort() {
    devicePort_ = commPort_;
    device_ = deviceForPort_(commPort_);
    if (isAutoDevice(device_))
        device_ = usbCable();
    port_.setPortName(device_);
    // Applied by open() itself, so the line never runs at another speed first.
    port_.setBaudRate(BaudRate);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    port_.clearError();
    if (port_.open(serial_platform::portOpenMode()))
        return;
    failToOpen();
}

QString SerialPortControl::usbCable() const {
    std::function<QString(const QString&)> optionFor;
    if (words_.option)
        optionFor = [this](const QString& device) { return words_.option(devicePort_, device); };
    const UsbCableChoice choice = chooseUsbCable(portLister_(), optionFor, words_.onlyCables);
    if (choice.device.isEmpty())
        throw PortError(describePort(), choice.reason, {}, false, choice.ports);
    return choice.device;
}

void SerialPortControl::failToOpen() const {
    serial_platform::Refusal refusal;
    if (port_.error() == QSerialPort::PermissionError)
        refusal = serial_platform::whyRefused(device_);
    std::function<QString(const QString&)> sendThere;
    if (words_.sendThere)
        sendThere = [this](const QString& device) { return words_.sendThere(devicePort_, device); };
    // A device the system refused is there, whatever the list of ports
    // says (a container's may be empty): the hint names other ports when
    // there are some, and never asks to check a cable.
    const SerialPortList ports = portLister_();
    const bool refused = refusal.busy || !refusal.advice.isEmpty();
    const bool othersListed = std::any_of(ports.begin(), ports.end(), [&](const auto& p) {
        return !serial_platform::sameDevice(p.device, device_);
    });
    const QString otherPorts = refused && !othersListed
                                   ? QString()
                                   : otherPortsHint(device_, ports, sendThere, words_.onlyCables);
    throw PortError(describePort(), port_.errorString(), refusal.advice, refusal.busy, otherPorts);
}

void SerialPortControl::closePort() {
    // A device that went away (the cable pulled and maybe plugged back in)
    // is closed without a word, so that the next open finds whatever is now
    // behind the name. Only bytes still waiting in the program's own buffer
    // are lost for good: that is a failure worth telling.
    if (serial_platform::deviceGone(port_)) {
        const qint64 unsent = port_.bytesToWrite();
        port_.close();
        if (unsent > 0)
            fail(QStringLiteral("the device went away with %1 bytes not sent").arg(unsent));
        return;
    }
    const QString drainFailure = drainOutput();
    port_.close();
    if (!drainFailure.isEmpty())
        fail(drainFailure);
}

// Qt puts back the device's previous line settings when it closes the port,
// which on a real UART would change the speed under bytes still queued. So
// the bytes must be gone first: out of Qt's buffer, out of the driver's
// queue and out of the transmitter. Returns why that could not be seen to
// happen, or nothing when they left.
QString SerialPortControl::drainOutput() {
    const QDeadlineTimer deadline(DrainTimeoutMs);
    const QString tooSlow =
        QStringLiteral("bytes handed over had not left after %1 ms").arg(DrainTimeoutMs);
    while (port_.bytesToWrite() > 0) {
        const auto left = static_cast<int>(deadline.remainingTime());
        if (left > 0 && port_.waitForBytesWritten(left))
            continue;
        if (port_.bytesToWrite() == 0)
            break;
        return port_.error() != QSerialPort::NoError ? port_.errorString() : tooSlow;
    }
    return serial_platform::drainDriver(port_, deadline, tooSlow);
}

void SerialPortControl::setOutput(const std::vector<std::uint8_t>& bytes) {
    port_.clearError();
    const auto size = static_cast<qint64>(bytes.size());
    if (port_.write(reinterpret_cast<const char*>(bytes.data()), size) != size)
        fail(port_.errorString());
    // Hands the bytes to the device now instead of at the next turn of the
    // event loop; what the device cannot take at once follows from there.
    port_.flush();
    if (port_.error() != QSerialPort::NoError)
        fail(port_.errorString());
}

void SerialPortControl::setPortWords(PortWords words) {
    words_ = std::move(words);
}

QString SerialPortControl::describePort() const {
    return words_.portName ? words_.portName(devicePort_, device_) : device_;
}

void SerialPortControl::fail(const QString& reason) const {
    throw PortError(describePort(), reason);
}
