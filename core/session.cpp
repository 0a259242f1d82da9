#include "session.h"

#include "field_rules.h"
#include "serial_link.h"
#include "settings_file.h"

#include <algorithm>
#include <exception>

void loadSettingsOrDefault(const QString& path, TConfigImage& image) {
    removeStaleTemporaryFiles(path);
    if (!loadSettings(path, image))
        image = DefaultImage;
}

SettingsForm loadSettingsFileOrDefault(const QString& path, TConfigImage& image) {
    removeStaleTemporaryFiles(path);
    if (const auto form = loadSettingsFile(path, image))
        return *form;
    image = DefaultImage;
    return formForNewFile(path);
}

namespace {
// The editor rows show entries 0-4 when the window opens.
constexpr int EntriesShownAtStart = 5;
} // namespace

TConfigImage normalisedAtStart(TConfigImage image) {
    for (int entry = 0; entry < EntriesShownAtStart; ++entry)
        if (readPower(image, entry) != 0)
            savePower(image, entry, 1);
    // The band reader already gives the item the group selects.
    saveBandSelect(image, readBandSelect(image));
    // The mode group selects its last item for a byte beyond it.
    const auto lastMode = static_cast<int>(ModeNames.size()) - 1;
    saveDscAtisMode(image, std::min(readDscAtisMode(image), lastMode));
    return image;
}

void fillTxBuffer(std::vector<std::uint8_t>& txBuffer, const TConfigImage& image) {
    std::copy_n(image.begin(), TxImageBytes, txBuffer.begin());
}

void sendImage(SerialPortControl& port, const TConfigImage& image,
               std::vector<std::uint8_t>& txBuffer) {
    if (port.PortOpen())
        port.setPortOpen(false);
    port.setPortOpen(true);
    port.setSThreshold(97);
    port.setOutBufferCount(0);
    fillTxBuffer(txBuffer, image);
    port.setOutput(txBuffer);
}

void closePortAndSave(SerialPortControl& port, const QString& path, const TConfigImage& image,
                      PortCloseFailure onPortFailure) {
    closePortAndSave(port, path, image, SettingsForm::Image, onPortFailure);
}

void closePortAndSave(SerialPortControl& port, const QString& path, const TConfigImage& image,
                      SettingsForm form, PortCloseFailure onPortFailure) {
    try {
        if (port.PortOpen())
            port.setPortOpen(false);
    } catch (const std::exception&) {
        if (onPortFailure == PortCloseFailure::StopsTheSave)
            throw;
    }
    saveSettingsFile(path, image, form);
}
