// SPDX-License-Identifier: GPL-3.0-or-later
#include "fleet_folder.h"

#include "bounded_read.h"
#include "config_image.h"
#include "fleet_record.h"
#include "send_record.h"
#include "session.h"
#include "settings_file.h"
#include "settings_lock.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

// Keeps a fleet's files at fixed names under one folder, the only state the methods share.
// makeMissing creates the folder and then whichever of the base profile and the vessel sheet
// missing() reports. The readers check what kind of file stands at a path before reading it, and
// report failures by throwing. The send record alone may be absent without an error.
QString FleetFolder::basePath() const {
    return QDir(path).filePath(QStringLiteral("base.json"));
}

QString FleetFolder::sheetPath() const {
    return QDir(path).filePath(QStringLiteral("vessels.csv"));
}

QString FleetFolder::vesselsPath() const {
    return QDir(path).filePath(QStringLiteral("vessels"));
}

QString FleetFolder::recordPath() const {
    return QDir(path).filePath(QStringLiteral("commissioning.csv"));
}

// Relative to the fleet folder and with a forward slash on every system: vessel "A" gives
// "vessels/A.json".
QString FleetFolder::profileName(const QString& vessel) {
    return QStringLiteral("vessels/") + vessel + QStringLiteral(".json");
}

QStringList FleetFolder::missing() const {
    // Only what is not there is lacking: a pipe or a folder in a file's
    // place is refused by name when it is read, never made over.
    QStringList lacking;
    if (kindOfFile(basePath()) == FileKind::Missing)
        lacking << QStringLiteral("base.json");
    if (kindOfFile(sheetPath()) == FileKind::Missing)
        lacking << QStringLiteral("vessels.csv");
    return lacking;
}

SettingsDocument FleetFolder::readBase() const {
    refuseUnlessOrdinary(basePath());
    const QString path = basePath();
    std::optional<SettingsDocument> base = readSettingsDocument(path, ContentRule::NamedFile);
    // An empty result means there was no file to read; here that is an error, as the caller needs
    // a base.
    if (!base)
        throw FileError::noSuchFile(basePath());
    return *base;
}

void FleetFolder::writeSheet(const Sheet& sheet) const {
    saveFileBytes(sheetPath(), sheetBytes(sheet));
}

std::optional<QByteArray> FleetFolder::readSendRecord() const {
    const QString path = recordPath();
    // No record yet is a normal state, told apart from an empty record, which comes back as empty
    // bytes.
    if (kindOfFile(path) == FileKind::Missing)
        return std::nullopt;
    try {
        return readOrdinaryFile(path, {QStringLiteral("a send log"), SendLogSizeLimit});
    } catch (const FileError& failure) {
        throw std::runtime_error(QStringLiteral("Cannot read the record \"%1\". %2")
                                     .arg(QDir::toNativeSeparators(path), failure.reason)
                                     .toStdString());
    }
}

// Gives one radio per vessel, in the order of the list. The first profile that is absent or
// refused ends the whole read with an exception, so a caller never gets a partial list.
std::vector<RoundRadio> FleetFolder::readRoundRadios(const std::vector<FleetVessel>& vessels) {
    std::vector<RoundRadio> radios;
    for (const FleetVessel& vessel : vessels) {
        refuseUnlessOrdinary(vessel.path);
        const std::optional<SettingsDocument> document =
            readSettingsDocument(vessel.path, ContentRule::NamedFile);
        if (!document)
            throw FileError::noSuchFile(vessel.path);
        radios.push_back(roundRadioOf(*document, profileName(vessel.name), vessel.name));
    }
    return radios;
}

void FleetFolder::sweepTemporaryFiles() const {
    removeStaleTemporaryFiles(sheetPath());
    removeStaleFleetTemporaries(vesselsPath());
}

void FleetFolder::makeMissing() const {
    // mkpath also creates parent folders and succeeds when the folder is already there, so this
    // can be called again on an existing fleet.
    if (!QDir().mkpath(path))
        throw std::runtime_error(QStringLiteral("Cannot create the folder \"%1\"")
                                     .arg(QDir::toNativeSeparators(path))
                                     .toStdString());
    // Taken once, before anything is written; files already present are left untouched. If the
    // sheet fails after base.json was written, a later call makes only the sheet.
    const QStringList lacking = missing();
    if (lacking.contains(QStringLiteral("base.json"))) {
        // Held while it is written, as every settings file a window may open.
        const SettingsLock lock(basePath());
        // Throwing here leaves the sheet unmade as well, since base.json comes first.
        if (lock.heldElsewhere())
            throw std::runtime_error(
                QStringLiteral("\"%1\" is open in a Veskal window: close it first")
                    .arg(QDir::toNativeSeparators(basePath()))
                    .toStdString());
        SettingsDocument base;
        base.image = normalisedAtStart(DefaultImage);
        base.form = SettingsForm::Profile;
        writeSettingsDocument(basePath(), base);
    }
    // A new sheet is the header line alone, with no vessels. The lock on base.json has been
    // released by now.
    if (lacking.contains(QStringLiteral("vessels.csv")))
        saveFileBytes(sheetPath(), QByteArray(NewSheetHeader) + '\n');
}
