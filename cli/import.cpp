// SPDX-License-Identifier: GPL-3.0-or-later
#include "command.h"
#include "files.h"

#include <stdexcept>

namespace cli {
namespace {
// import PROFILE -o OUT: the 97-byte image of a text profile.
class ImportCommand : public Command {
public:
    ImportCommand() {
        name = QStringLiteral("import");
        syntax = QStringLiteral("PROFILE -o OUT");
        summary = QStringLiteral("Writes the 97-byte image for PROFILE.");
        description = QStringLiteral(
            "Writes the 97-byte settings image for PROFILE into OUT. The profile's name and "
            "notes are not part of the image and are left out.");
        arguments = {
            {QStringLiteral("PROFILE"), QStringLiteral("A text profile; - for standard input.")}};
        options = {{{QStringLiteral("o"), QStringLiteral("output")},
                    QStringLiteral("OUT"),
                    QStringLiteral("The image file to write, replacing it; - for standard "
                                   "output.")}};
        leastArguments = mostArguments = 1;
    }

    int run(Call& call) const override {
        const QString out = call.required(QStringLiteral("output"));
        const QString path = call.positional().at(0);
        // Taken before anything is read and held until run returns, so no window can open OUT
        // between the reading and the writing. If a window has it already, this throws and OUT is
        // left alone.
        const WriteLock lock(out, &call.console);
        noteOpenWindow(path, call.console);
        const Document document = readDocument(path, call.console);
        // The form was found from the content, not from the file's name. An image is refused here
        // instead of being copied unchanged.
        if (document.form != SettingsForm::Profile)
            throw std::runtime_error(
                QStringLiteral("\"%1\" is no text profile: it does not begin with \"{\"")
                    .arg(path)
                    .toStdString());
        // Asking for the image form is what leaves out the name and notes. The output is an image
        // whatever OUT is called, even with a name ending in .json.
        writeOutput(out, bytesOf(document, SettingsForm::Image), SettingsForm::Image, call.console);
        return Success;
    }
};
} // namespace

std::unique_ptr<Command> makeImportCommand() {
    return std::make_unique<ImportCommand>();
}

} // namespace cli
