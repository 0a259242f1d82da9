#pragma once

#include <QObject>
#include <QSerialPort>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// The frame handed to the port on every Send: image bytes 0-95 followed by
// two bytes that stay zero. Created at start-up and kept for the whole run.
inline constexpr std::size_t TxBufferSize = 98;
extern std::vector<std::uint8_t> TxBuffer;

// The serial port control of the window: the few operations the Send
// command and the port choice use. Failures throw std::runtime_error whose
// text names the port and the system's reason.
class SerialPortControl : public QObject {
    Q_OBJECT
public:
    // Maps a port number (1 = COM1, 2 = COM2) to the device to open.
    using DeviceForPort = std::function<QString(int)>;

    explicit SerialPortControl(QObject* parent = nullptr);
    SerialPortControl(DeviceForPort deviceForPort, QObject* parent = nullptr);
    ~SerialPortControl() override;

    static QString defaultDeviceForPort(int port);

    bool PortOpen() const;
    void setPortOpen(bool open);
    int CommPort() const { return commPort_; }
    void setCommPort(int port);
    void setSThreshold(int value);
    void setOutBufferCount(int value);
    // Hands the bytes to the open port; they leave without blocking the caller.
    void setOutput(const std::vector<std::uint8_t>& bytes);

private:
    DeviceForPort deviceForPort_;
    QSerialPort port_;
    int commPort_ = 1;
};
