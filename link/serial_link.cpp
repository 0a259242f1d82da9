#include "serial_link.h"

#include <stdexcept>

std::vector<std::uint8_t> TxBuffer;

SerialPortControl::SerialPortControl(QObject* parent)
    : SerialPortControl(defaultDeviceForPort, parent) {}

SerialPortControl::SerialPortControl(DeviceForPort deviceForPort, QObject* parent)
    : QObject(parent), deviceForPort_(std::move(deviceForPort)) {}

SerialPortControl::~SerialPortControl() = default;

QString SerialPortControl::defaultDeviceForPort(int port) {
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(port);
#else
    return QStringLiteral("/dev/ttyS%1").arg(port - 1);
#endif
}

bool SerialPortControl::PortOpen() const { return port_.isOpen(); }

void SerialPortControl::setPortOpen(bool open) {
    if (!open) {
        port_.close();
        return;
    }
    if (port_.isOpen())
        return;
    port_.setPortName(deviceForPort_(commPort_));
    if (!port_.open(QIODevice::WriteOnly))
        throw std::runtime_error(
            QStringLiteral("%1: %2").arg(port_.portName(), port_.errorString()).toStdString());
}

void SerialPortControl::setCommPort(int port) { commPort_ = port; }
void SerialPortControl::setSThreshold(int) {}
void SerialPortControl::setOutBufferCount(int) {}

void SerialPortControl::setOutput(const std::vector<std::uint8_t>& bytes) {
    port_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    port_.flush();
}
