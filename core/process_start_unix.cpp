// SPDX-License-Identifier: GPL-3.0-or-later
#include "process_start.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdio>

namespace {
// The categories that LC_ALL stands for, LC_CTYPE apart (glibc's set).
constexpr const char* OtherCategories[] = {
    "LC_COLLATE", "LC_MESSAGES", "LC_MONETARY",  "LC_NUMERIC",     "LC_TIME",          "LC_ADDRESS",
    "LC_NAME",    "LC_PAPER",    "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION"};

bool isCLocale(const QByteArray& name) {
    return name.isEmpty() || name == "C" || name == "POSIX";
}

// The locale of the characters' encoding takes UTF-8 when it is C or POSIX.
void takeUtf8ForTheCLocale() {
    const QByteArray all = qgetenv("LC_ALL");
    QByteArray encoding = all;
    if (encoding.isEmpty())
        encoding = qgetenv("LC_CTYPE");
    if (encoding.isEmpty())
        encoding = qgetenv("LANG");
    if (!isCLocale(encoding))
        return;
    if (!all.isEmpty()) {
        // LC_ALL would overrule LC_CTYPE: every other category gets its value.
        for (const char* category : OtherCategories)
            qputenv(category, all);
        qunsetenv("LC_ALL");
    }
    qputenv("LC_CTYPE", "C.UTF-8");
}

QtMessageHandler qtHandler = nullptr;

void withoutRuntimeFolderNote(QtMsgType type, const QMessageLogContext& context,
                              const QString& message) {
    if (type == QtWarningMsg &&
        message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    if (qtHandler != nullptr)
        qtHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}
} // namespace

void prepareProcessForQt() {
    takeUtf8ForTheCLocale();
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qtHandler = qInstallMessageHandler(withoutRuntimeFolderNote);
}
