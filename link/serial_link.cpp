#include "serial_link.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#ifdef Q_OS_UNIX
#include <grp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#endif

std::vector<std::uint8_t> TxBuffer;

namespace {
// The frame only goes out, and Linux opens the port for writing alone. On
// Windows the port is opened for reading too: Windows itself does not need
// it, but Wine's serial driver refuses the line-setting calls on a handle
// without read access. Nothing is ever read from it.
constexpr QIODevice::OpenMode PortOpenMode =
#ifdef Q_OS_WIN
    QIODevice::ReadWrite;
#else
    QIODevice::WriteOnly;
#endif

#ifdef Q_OS_UNIX
// Serial devices are usually reachable through a group ("dialout" on most
// Linux systems); naming it tells the user what to ask for.
QString accessGroupHint(const QString& device) {
    const QByteArray path = QFile::encodeName(device);
    struct stat info {};
    if (::stat(path.constData(), &info) != 0)
        return {};
    if (::access(path.constData(), R_OK | W_OK) == 0)
        return {}; // the device itself is usable: the refusal came from elsewhere
    const group* owner = ::getgrgid(info.st_gid);
    if (owner == nullptr || owner->gr_gid == 0)
        return {};
    const QString name = QString::fromLocal8Bit(owner->gr_name);
    return QStringLiteral(". The group \"%1\" may use %2: add your user to it "
                          "(sudo usermod -aG %1 $USER) and log in again")
        .arg(name, device);
}
#endif
} // namespace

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
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(port);
#else
    return QStringLiteral("/dev/ttyS%1").arg(port - 1);
#endif
}

void SerialPortControl::setDeviceForPort(DeviceForPort deviceForPort) {
    deviceForPort_ = std::move(deviceForPort);
}

void SerialPortControl::setPortLister(PortLister lister) {
    portLister_ = std::move(lister);
}

QString SerialPortControl::deviceSummaryForPort(int port) const {
    return deviceSummary(deviceForPort_(port), portLister_());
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
    port_.setPortName(device_);
    // Applied by open() itself, so the line never runs at another speed first.
    port_.setBaudRate(BaudRate);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    port_.clearError();
    if (port_.open(PortOpenMode))
        return;
    QString reason = port_.errorString();
#ifdef Q_OS_UNIX
    if (port_.error() == QSerialPort::PermissionError)
        reason += accessGroupHint(device_);
#endif
    while (reason.endsWith(QLatin1Char('.')) || reason.endsWith(QLatin1Char(' ')))
        reason.chop(1);
    fail(reason + QStringLiteral(". ") + otherPortsHint(devicePort_, device_, portLister_()));
}

void SerialPortControl::closePort() {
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
#ifdef Q_OS_UNIX
    const int fd = port_.handle();
    for (int queued = 0;;) {
        // Fails only when the device went away (hung up, unplugged).
        if (::ioctl(fd, TIOCOUTQ, &queued) != 0)
            return QString::fromLocal8Bit(std::strerror(errno));
        if (queued == 0)
            break;
        if (deadline.hasExpired())
            return tooSlow;
        QThread::msleep(2);
    }
#ifdef TIOCSERGETLSR
    // Not every device reports its transmitter (a pseudo-terminal has none).
    unsigned int lineStatus = 0;
    while (::ioctl(fd, TIOCSERGETLSR, &lineStatus) == 0 && (lineStatus & TIOCSER_TEMT) == 0) {
        if (deadline.hasExpired())
            return tooSlow;
        QThread::msleep(1);
    }
#endif
#endif
    return {};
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

QString SerialPortControl::describePort() const {
    const QString name = QStringLiteral("COM%1").arg(devicePort_);
    return device_ == name ? name : QStringLiteral("%1 (%2)").arg(name, device_);
}

void SerialPortControl::fail(const QString& reason) const {
    throw std::runtime_error(QStringLiteral("%1: %2").arg(describePort(), reason).toStdString());
}
