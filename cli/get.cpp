// SPDX-License-Identifier: GPL-3.0-or-later
#include "command.h"
#include "files.h"

#include "profile_fields.h"
#include "strict_json.h"

#include <stdexcept>

namespace cli {
namespace {
// get FILE KEY...: the values, one per line, as a profile writes them.
class GetCommand : public Command {
public:
    GetCommand() {
        name = QStringLiteral("get");
        syntax = QStringLiteral("FILE KEY...");
        summary = QStringLiteral("The values of the keys, one per line.");
        description = QStringLiteral(
            "Prints the value of each KEY in FILE, one per line, in the words of a profile and "
            "of set: \"211234560\" or an empty line for an unset identity, \"156025\", \"UK\", "
            "\"Low\", \"on\". name and notes print a profile's name and notes (an empty line "
            "when it has none), control characters escaped.");
        arguments = {{QStringLiteral("FILE"), QStringLiteral("A settings image or a text profile; "
                                                             "- for standard input.")},
                     {QStringLiteral("KEY"), QStringLiteral("A key of a profile (see Keys in "
                                                            "veskal-cli --help).")}};
        // FILE and at least one KEY.
        leastArguments = 2;
    }

    int run(Call& call) const override {
        const QStringList positional = call.positional();
        const QString path = positional.at(0);
        const QStringList keys = positional.mid(1);
        // All keys are checked before FILE is opened, so a misspelt key prints no values and
        // leaves standard input unread.
        for (const QString& key : keys) {
            if (findProfileField(key) || key == QLatin1String("name") ||
                key == QLatin1String("notes"))
                continue;
            // The same words as set's for a key it does not know.
            TConfigImage probe{};
            // The zeroed image is only there to have applyFieldValue say why it refuses the key.
            throw std::runtime_error(
                QStringLiteral("\"%1\": %2")
                    .arg(shownText(key), applyFieldValue(probe, key, QString()).value_or(QString()))
                    .toStdString());
        }
        noteOpenWindow(path, call.console);
        const Document document = readDocument(path, call.console);
        // Collected first and printed in one go, in the order of the keys as given. A key given
        // twice is printed twice.
        QString text;
        for (const QString& key : keys) {
            // An image has no label, so this gives an empty line and the lines still match the
            // keys one to one. Escaping matters for the same reason: a line end in the name or
            // notes would otherwise split one value over several lines.
            if (key == QLatin1String("name"))
                text += shownText(document.label.name.value_or(QString()), -1);
            else if (key == QLatin1String("notes"))
                text += shownText(document.label.notes.value_or(QString()), -1);
            else
                text += fieldValueText(document.image, key);
            text += QLatin1Char('\n');
        }
        call.console.print(text);
        return Success;
    }
};
} // namespace

std::unique_ptr<Command> makeGetCommand() {
    return std::make_unique<GetCommand>();
}

} // namespace cli
