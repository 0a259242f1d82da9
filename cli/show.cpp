// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli_command.h"
#include "commands.h"

#include "field_rules.h"
#include "field_text.h"
#include "profile_fields.h"
#include "session.h"

namespace {
// The text a control of the window shows for the field.
QString shownText(const TConfigImage& image, const ProfileField& field) {
    switch (field.kind) {
    case ProfileField::Kind::Identity:
        return shownPositions(
            fieldPositions(QString::fromStdString(readIdentity(image, field.offset)), 9));
    case ProfileField::Kind::Frequency:
        return shownPositions(
            fieldPositions(QString::fromStdString(readPrivateFreq(image, field.entry)), 6));
    case ProfileField::Kind::OnOff:
        return (field.bit == IntWxBit ? IntWxNames : SwapNames)
            .at(readOptionChoice(image, field.bit));
    default: // the choices and the power buttons, in the window's words
        return fieldValue(image, field).toString();
    }
}

QString line(const QString& key, const QString& value) {
    return key.leftJustified(17) + value + QLatin1Char('\n');
}
} // namespace

// show FILE: the settings as the window shows them after loading FILE, one
// per line under their profile keys; a channel's line carries its
// frequency and its power.
int showCommand(const QStringList& arguments) {
    CommandLine commandLine(
        QStringLiteral("show"), QStringLiteral("FILE"),
        QStringLiteral("Prints the settings as the window shows them after loading FILE, one per "
                       "line: the identities, band plan, private channels, weather, band swap "
                       "and mode, then the twenty channels with frequency and power."));
    commandLine.addSettingsFile(QStringLiteral("FILE"));
    if (const auto ended = commandLine.read(arguments, 1, 1))
        return *ended;
    return runCommand([&] {
        const TConfigImage image =
            normalisedAtStart(readSettingsFile(commandLine.positional().at(0)).image);
        QString text;
        for (const ProfileField& field : profileFields()) {
            if (field.kind == ProfileField::Kind::Power)
                continue; // on its channel's line
            QString value = shownText(image, field);
            if (field.kind == ProfileField::Kind::Frequency) {
                const ProfileField* power =
                    findProfileField(QStringLiteral("power.%1").arg(field.entry + 1));
                value += QStringLiteral("  ") + shownText(image, *power);
            }
            text += line(field.key, value);
        }
        printText(text);
        return Success;
    });
}
