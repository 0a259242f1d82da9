// SPDX-License-Identifier: GPL-3.0-or-later
#include "command.h"
#include "files.h"

#include "mmsi_identity.h"
#include "profile_fields.h"
#include "strict_json.h"

#include <QFileInfo>
#include <QSet>

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace cli {
namespace {
// Changes settings documents from KEY=VALUE arguments. run sorts the arguments into files and
// changes, then for each file takes a write lock, reads the document, settles the output form and
// lets applyChanges alter the copy in memory. Writing is a second loop that starts once the first
// has ended for every file, so a bad value for the last file leaves the first one as it was.
// Problems travel as exceptions, which leave run before that second loop.
bool isLabelKey(const QString& key) {
    return key == QLatin1String("name") || key == QLatin1String("notes");
}

// The name and notes live in document.label, not in the image, so they are accepted here without
// an entry in the field table.
bool isKnownKey(const QString& key) {
    return isLabelKey(key) || findProfileField(key) != nullptr;
}

struct Change {
    QString key;
    QString value;
};

// Applies the changes to one document; throws naming the file, the change
// and the problem.
void applyChanges(Document& document, const QList<Change>& changes, const QString& file,
                  SettingsForm outputForm) {
    // Changes run in argument order: name=A name=B ends as B.
    for (const Change& change : changes) {
        const auto fail = [&](const QString& problem) {
            return std::runtime_error(QStringLiteral("%1: %2=%3: %4")
                                          .arg(file, change.key, shownText(change.value), problem)
                                          .toStdString());
        };
        if (isLabelKey(change.key)) {
            // The form to be written decides, not the form that was read: an image may be given a
            // name when the output is a profile, and a profile may not when the output is an
            // image.
            if (outputForm != SettingsForm::Profile)
                throw fail(QStringLiteral("an image has no name or notes; only a profile keeps "
                                          "them"));
            auto& slot =
                change.key == QLatin1String("name") ? document.label.name : document.label.notes;
            // An empty value clears the optional instead of storing an empty text, so name= leaves
            // the document without a name.
            if (change.value.isEmpty())
                slot.reset();
            else
                slot = change.value;
            continue;
        }
        // A returned text means the value was refused. Changes made before it stay in this
        // document, which run drops as the exception passes.
        if (const std::optional<QString> problem =
                applyFieldValue(document.image, change.key, change.value))
            throw fail(*problem);
    }
}

// A new MMSI that no ship's radio should carry is set all the same (test
// radios carry such), with a warning.
void warnOfIdentity(const Document& document, const QList<Change>& changes, const QString& file,
                    Console& console) {
    for (const Change& change : changes)
        if (change.key == QLatin1String("mmsi"))
            if (const std::optional<QString> warning =
                    mmsiWarning(fieldValueText(document.image, change.key)))
                console.error(QStringLiteral("warning: %1: %2").arg(file, *warning));
}

// set FILE... KEY=VALUE... [-o OUT]: changes fields, each checked by the
// window's rules; writes each FILE back in its own form, or OUT. Nothing is
// written unless every value passes for every file.
class SetCommand : public Command {
public:
    SetCommand() {
        name = QStringLiteral("set");
        syntax = QStringLiteral("FILE... KEY=VALUE... [-o OUT]");
        summary = QStringLiteral("Changes fields; writes each FILE back, or OUT.");
        description = QStringLiteral(
            "Changes fields of each FILE, for example mmsi=211234560 band=HOLLAND "
            "channel.3=156025 power.3=Low, and writes each FILE back in its own form (image or "
            "profile), keeping a profile's name and notes. The keys are those of the text "
            "profile (see Keys); an argument is a change when it holds = after a known key. An "
            "empty value unsets an identity, a frequency, the name or the notes. Each value is "
            "checked as the window checks it; nothing is written unless all pass in every "
            "file, and nothing while a Veskal window has one of the files open.");
        arguments = {{QStringLiteral("FILE"), QStringLiteral("A settings image or a text profile; "
                                                             "- for standard input, written to "
                                                             "standard output.")},
                     {QStringLiteral("KEY=VALUE"), QStringLiteral("A field and its new value.")}};
        options = {{{QStringLiteral("o"), QStringLiteral("output")},
                    QStringLiteral("OUT"),
                    QStringLiteral("Writes OUT instead of FILE (one FILE only): a text profile "
                                   "when its name ends in .json, an image otherwise; - for "
                                   "standard output, in FILE's form.")}};
        // One FILE and one change. A count cannot tell them apart, so run also checks that neither
        // list is empty.
        leastArguments = 2;
    }

    int run(Call& call) const override {
        QStringList files;
        QList<Change> changes;
        for (const QString& argument : call.positional()) {
            const qsizetype equals = argument.indexOf(QLatin1Char('='));
            const QString key = argument.left(equals);
            // A change names a known key; an unknown one is a change too
            // unless a file of that name exists (a mistyped key is reported
            // as such, not as a missing file).
            if (equals > 0 && (isKnownKey(key) || !QFileInfo::exists(argument)))
                changes.append({key, argument.mid(equals + 1)});
            else if (equals < 0 && isKnownKey(argument))
                throw UsageError(
                    QStringLiteral("Expected KEY=VALUE, got '%1'.").arg(argument).toStdString());
            else
                files << argument;
        }
        if (files.isEmpty() || changes.isEmpty())
            throw UsageError(
                QStringLiteral("Missing arguments: set %1.").arg(syntax).toStdString());
        const bool toOutput = call.isSet(QStringLiteral("output"));
        if (toOutput && files.size() > 1)
            throw UsageError("-o takes one FILE.");
        if (files.count(QStringLiteral("-")) > 1)
            throw UsageError("Standard input can be only one of the files.");

        // Every target locked, read and changed before the first is written.
        struct Target {
            QString out;
            SettingsForm form;
            Document document;
        };
        std::vector<std::unique_ptr<WriteLock>> locks;
        std::vector<Target> targets;
        QSet<QString> seen; // a file named twice (a glob and its name) is changed once
        for (const QString& file : files) {
            const QString canonical = QFileInfo(file).canonicalFilePath();
            if (!canonical.isEmpty() && !isStandardStream(file)) {
                if (seen.contains(canonical))
                    continue;
                seen.insert(canonical);
            }
            const QString out = toOutput ? call.value(QStringLiteral("output")) : file;
            locks.push_back(std::make_unique<WriteLock>(out, &call.console));
            Target target{out, SettingsForm::Image, readDocument(file, call.console)};
            target.form =
                toOutput && !isStandardStream(out) ? formForNewFile(out) : target.document.form;
            applyChanges(target.document, changes, file, target.form);
            warnOfIdentity(target.document, changes, file, call.console);
            targets.push_back(std::move(target));
        }
        for (const Target& target : targets)
            writeOutput(target.out, bytesOf(target.document, target.form), target.form,
                        call.console);
        return Success;
    }
};
} // namespace

std::unique_ptr<Command> makeSetCommand() {
    return std::make_unique<SetCommand>();
}

} // namespace cli
