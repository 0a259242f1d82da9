// SPDX-License-Identifier: GPL-3.0-or-later
#include "session.h"

#include "sentences.h"
#include "serial_link.h"
#include "settings_file.h"
#include "settings_location.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace {
// The settings in the form given, with a profile's label.
void writeSettings(const QString& path, const TConfigImage& image, SettingsForm form,
                   const ProfileLabel& label) {
    writeSettingsDocument(path, SettingsDocument{image, form, label});
}
} // namespace

// The default file goes through loadSettings, which fills only the image, so form and label stay
// as the source had them. A named file goes through readSettingsDocument, whose form and label the
// closing save needs.
void loadSettingsOrDefault(SettingsSource& source, TConfigImage& image) {
    removeStaleTemporaryFiles(source.path);
    if (source.rule == ContentRule::DefaultFile) {
        if (!loadSettings(source.path, image))
            image = DefaultImage;
        return;
    }
    // A folder of that name is no settings file yet, as for Veskal.Dat: the
    // window opens on the defaults, and its close says why the file cannot
    // be written there.
    if (QFileInfo(source.path).isDir()) {
        image = DefaultImage;
        return;
    }
    // The form found in the content replaces the one chosen from the file's name, so the close
    // writes back the same kind of file. Nothing is assigned until the read has returned, so a
    // throw changes none of it.
    if (const auto document = readSettingsDocument(source.path, ContentRule::NamedFile)) {
        image = document->image;
        source.form = document->form;
        source.label = document->label;
    } else {
        image = DefaultImage;
    }
}

namespace {
// The editor rows show entries 0-4 when the window opens.
constexpr int EntriesShownAtStart = 5;
} // namespace

// Works on its own copy, so the caller's image keeps its bytes. A power byte of 5 comes back as 1,
// a band of 12 as 8, a mode of 7 as 3.
TConfigImage normalisedAtStart(TConfigImage image) {
    for (int entry = 0; entry < EntriesShownAtStart; ++entry)
        if (readPower(image, entry) != 0)
            savePower(image, entry, 1);
    saveBandSelect(image, clampedBand(image));
    saveDscAtisMode(image, clampedMode(image));
    return image;
}

void fillTxBuffer(std::vector<std::uint8_t>& txBuffer, const TConfigImage& image) {
    // The copy does not resize the frame: txBuffer must already hold at least TxImageBytes bytes.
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

void closePortAndSave(SerialPortControl& port, const SettingsSource& source,
                      const TConfigImage& image, PortCloseFailure onPortFailure) {
    // Only the port's close stands inside this try, so a failed save below is never taken for a
    // port failure.
    try {
        if (port.PortOpen())
            port.setPortOpen(false);
    } catch (const std::exception&) {
        if (onPortFailure == PortCloseFailure::StopsTheSave)
            throw;
    }
    saveSettingsOrCopy(source, image);
}

// The base class is built before the members, so the message is made from the parameters while
// they are still whole; only then are they moved into the fields.
SavedElsewhere::SavedElsewhere(QString reason, QString copy, const QString& remedy)
    : std::runtime_error(
          joinSentences({reason, QStringLiteral("A copy of the settings was saved as \"%1\": to go "
                                                "on with it, start Veskal with --settings and that "
                                                "file, %2")
                                     .arg(QDir::toNativeSeparators(copy), remedy)})
              .toStdString()),
      reason(std::move(reason)), copy(std::move(copy)) {}

void saveSettingsOrCopy(const SettingsSource& source, const TConfigImage& image) {
    try {
        makeUserSettingsFolder(source.path);
        writeSettings(source.path, image, source.form, source.label);
    } catch (const std::exception& failure) {
        // A copy that cannot be written comes back as nothing, not as an exception, so the bare
        // throw below still passes on the save's own failure.
        const std::optional<QString> copy =
            saveFallbackCopy(source.path, image, source.form, source.label);
        if (!copy)
            throw;
        throw SavedElsewhere(QString::fromUtf8(failure.what()), *copy, saveRemedy(source.path));
    }
}

QString fallbackCopyPath(const QString& path) {
    const QString folder = userDataFolder();
    if (folder.isEmpty())
        return {};
    return folder + QLatin1Char('/') + QFileInfo(path).fileName();
}

std::optional<QString> saveFallbackCopy(const QString& path, const TConfigImage& image,
                                        SettingsForm form, const ProfileLabel& label) {
    const QString copy = fallbackCopyPath(path);
    // Writing to the same path would only retry the file that has just failed, and would call it a
    // copy.
    if (copy.isEmpty() || QFileInfo(copy).absoluteFilePath() == QFileInfo(path).absoluteFilePath())
        return std::nullopt;
    try {
        if (!QDir().mkpath(QFileInfo(copy).absolutePath()))
            return std::nullopt;
        writeSettings(copy, image, form, label);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return copy;
}
