// SPDX-License-Identifier: GPL-3.0-or-later
#include "command.h"
#include "files.h"

#include "config_image.h"
#include "session.h"

#include <QFileInfo>

#include <stdexcept>

namespace cli {
namespace {
// new OUT: the settings the window starts with when there is no settings
// file, as it writes them at its first close.
class NewCommand : public Command {
public:
    NewCommand() {
        name = QStringLiteral("new");
        syntax = QStringLiteral("OUT");
        summary = QStringLiteral("Writes the default settings into OUT.");
        description = QStringLiteral(
            "Writes the settings a new Veskal window starts with, the bytes it writes at its "
            "first close, into OUT: a text profile when its name ends in .json, an image "
            "otherwise. An existing OUT is kept unless --force is given.");
        arguments = {{QStringLiteral("OUT"), QStringLiteral("The file to write; - for standard "
                                                            "output (an image).")}};
        options = {{{QStringLiteral("f"), QStringLiteral("force")},
                    QString(),
                    QStringLiteral("Replaces OUT when it exists.")}};
        leastArguments = mostArguments = 1;
    }

    int run(Call& call) const override {
        const QString out = call.positional().at(0);
        // Comes before the test for an existing file, so that a window holding OUT is reported
        // first, with or without --force.
        const WriteLock lock(out, &call.console);
        // Standard output has nothing to replace, so it needs no --force.
        if (!isStandardStream(out) && QFileInfo::exists(out) &&
            !call.isSet(QStringLiteral("force")))
            throw std::runtime_error(
                QStringLiteral("%1 exists: give --force to replace it").arg(out).toStdString());
        Document document;
        // The defaults go through the same normalising step that send applies to a loaded image.
        // The label stays unset, so a profile made here starts without a vessel's name or notes.
        document.image = normalisedAtStart(DefaultImage);
        // Standard output has no file name to tell the form by, so it gets an image. The form is
        // settled once, since the bytes and the way they are written must agree.
        const SettingsForm form = isStandardStream(out) ? SettingsForm::Image : formForNewFile(out);
        writeOutput(out, bytesOf(document, form), form, call.console);
        return Success;
    }
};
} // namespace

std::unique_ptr<Command> makeNewCommand() {
    return std::make_unique<NewCommand>();
}

} // namespace cli
