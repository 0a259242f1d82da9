// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Runs a built program as a user runs it from a terminal with no display at
// all: any attempt to open a window would end it with a toolkit failure
// instead of the expected status.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct ProcessRun {
    int status = -1; // -1 when it crashed or did not end within 20 seconds
    QByteArray output;
    QByteArray error;
};

// standardInput, when given, is the file its standard input reads.
inline ProcessRun runWithoutDisplay(const QString& program, const QStringList& arguments,
                                    const QString& workingFolder,
                                    const QString& standardInput = {}) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workingFolder);
    if (!standardInput.isEmpty())
        process.setStandardInputFile(standardInput);
    process.start(program, arguments);
    ProcessRun result;
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        result.error = "(did not end)";
        return result;
    }
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = process.readAllStandardOutput();
    result.error = process.readAllStandardError();
    return result;
}
