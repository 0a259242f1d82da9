// SPDX-License-Identifier: GPL-3.0-or-later
#include "command.h"
#include "files.h"

#include "field_rules.h"
#include "field_text.h"
#include "mmsi_identity.h"
#include "profile_fields.h"
#include "session.h"
#include "strict_json.h"

namespace cli {
namespace {
// The text a control of the window shows for the field.
QString fieldText(const TConfigImage& image, const ProfileField& field) {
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

// show FILE: the settings as the window shows them after loading FILE, one
// per line under their profile keys; a channel's line carries its
// frequency and its power. A profile's name and notes come first.
class ShowCommand : public Command {
public:
    ShowCommand() {
        name = QStringLiteral("show");
        syntax = QStringLiteral("FILE");
        summary = QStringLiteral("The settings as the window shows them, one per line.");
        description = QStringLiteral(
            "Prints the settings as the window shows them after loading FILE, one per line: a "
            "profile's name and notes, the identities, band plan, private channels, weather, "
            "band swap and mode, then the twenty channels with frequency and power. The MMSI is "
            "followed by its kind and flag, from its digits: (ship station, Germany).");
        arguments = {{QStringLiteral("FILE"), QStringLiteral("A settings image or a text profile; "
                                                             "- for standard input.")}};
        leastArguments = mostArguments = 1;
    }

    int run(Call& call) const override {
        const QString path = call.positional().at(0);
        noteOpenWindow(path, call.console);
        const Document document = readDocument(path, call.console);
        const TConfigImage image = normalisedAtStart(document.image);
        QString text;
        if (document.label.name)
            text += line(QStringLiteral("name"), shownText(*document.label.name, -1));
        if (document.label.notes)
            text += line(QStringLiteral("notes"), shownText(*document.label.notes, -1));
        for (const ProfileField& field : profileFields()) {
            if (field.kind == ProfileField::Kind::Power)
                continue; // on its channel's line
            QString value = fieldText(image, field);
            if (field.kind == ProfileField::Kind::Frequency) {
                const ProfileField* power =
                    findProfileField(QStringLiteral("power.%1").arg(field.entry + 1));
                value += QStringLiteral("  ") + fieldText(image, *power);
            }
            // The MMSI's kind and flag, from its digits.
            if (field.key == QLatin1String("mmsi"))
                if (const QString kind = mmsiDescription(value); !kind.isEmpty())
                    value += QStringLiteral(" (%1)").arg(kind);
            text += line(field.key, value);
        }
        call.console.print(text);
        return Success;
    }
};
} // namespace

std::unique_ptr<Command> makeShowCommand() {
    return std::make_unique<ShowCommand>();
}

} // namespace cli
