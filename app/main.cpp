// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_line.h"
#include "dialogs.h"
#include "display_failure.h"
#include "main_window.h"
#include "serial_link.h"
#include "session_end.h"
#include "settings_location.h"
#include "settings_lock.h"
#include "veskal_application.h"
#include "window_icon.h"

#include <QFileInfo>

#include <memory>

int main(int argc, char** argv) {
    const CommandLine commandLine = readCommandLine(argc, argv);
    if (commandLine.exitStatus)
        return commandLine.finish();
    std::unique_ptr<VeskalApplication> app;
    {
        const DisplayFailureExit noDisplay;
        app = std::make_unique<VeskalApplication>(argc, argv);
    }
    VeskalApplication::setWindowIcon(windowIcon());
    // Names the installed desktop entry (Veskal.desktop), so docks and Wayland
    // compositors show its icon for the window and group it with the entry.
    VeskalApplication::setDesktopFileName(QStringLiteral("Veskal"));
    // One window per settings file, taken before the file is read.
    const QString exePath = VeskalApplication::applicationFilePath();
    const SettingsLock settingsLock(
        commandLine.settingsFile.isEmpty()
            ? defaultSettingsPath(QFileInfo(exePath).absolutePath() + QLatin1Char('/'))
            : commandLine.settingsFile);
    if (settingsLock.heldElsewhere()) {
        showMessage(QStringLiteral("The settings are already open in another Veskal window."));
        return 1;
    }
    TForm1 Form1(exePath, commandLine.settingsFile);
    if (!Form1.started())
        return 1;
    Form1.Com232Port->setDeviceForPort(commandLine.deviceForPort());
    const SessionEnd sessionEnd(Form1);
    Form1.show();
    return VeskalApplication::exec();
}
