// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_line.h"
#include "dialogs.h"
#include "display_failure.h"
#include "file_platform.h"
#include "fleet_window.h"
#include "main_window.h"
#include "process_start.h"
#include "serial_link.h"
#include "session_end.h"
#include "settings_file.h"
#include "settings_lock.h"
#include "settings_source.h"
#include "veskal_application.h"
#include "window_icon.h"

#include <QDir>

#include <cstdio>
#include <memory>
#include <optional>

int main(int argc, char** argv) {
    prepareProcessForQt();
    // A file-size limit makes a write fail, never ends the program.
    const FileSizeLimitAsError fileSizeLimitAsError;
    const WindowCommandLine commandLine = readWindowCommandLine(argc, argv);
    if (commandLine.exitStatus)
        return commandLine.finish();
    std::unique_ptr<VeskalApplication> app;
    {
        const DisplayFailureExit noDisplay;
        app = std::make_unique<VeskalApplication>(argc, argv);
    }
    if (commandLine.fleet) {
        VeskalApplication::setWindowIcon(fleetWindowIcon());
        // Names the fleet's own desktop entry (VeskalFleet.desktop).
        VeskalApplication::setDesktopFileName(QStringLiteral("VeskalFleet"));
        // Its windows' class, which the entry's StartupWMClass names.
        VeskalApplication::setApplicationName(QStringLiteral("VeskalFleet"));
        // Its dialogs speak in the same face as the window.
        VeskalApplication::setFont(fleetWindowFont());
        FleetWindow fleet(commandLine.fleetFolder);
        // The sheet's edits are kept at the session's end too, with no
        // question asked: the profiles wait for the next Save.
        const SessionEnd sessionEnd(
            fleet, [&fleet] { fleet.saveSheetEdits(); }, [&fleet] { fleet.endSession(); });
        fleet.show();
        return VeskalApplication::exec();
    }
    VeskalApplication::setWindowIcon(windowIcon());
    // Names the installed desktop entry (Veskal.desktop), so docks and Wayland
    // compositors show its icon for the window and group it with the entry.
    VeskalApplication::setDesktopFileName(QStringLiteral("Veskal"));
    // Which file, read under which rule: decided once, here, for the lock,
    // the load, the close and the session's end.
    const SettingsSource settings =
        settingsSource(VeskalApplication::applicationFilePath(), commandLine.settingsFile);
    // One window per settings file, taken before the file is read.
    const SettingsLock settingsLock(settings.path);
    if (settingsLock.heldElsewhere()) {
        showMessage(QStringLiteral("The settings are already open in another Veskal window.\n"
                                   "Its lock file is \"%1\".")
                        .arg(QDir::toNativeSeparators(settingsLock.filePath())));
        return 1;
    }
    if (!settingsLock.problem().isEmpty())
        std::fprintf(stderr, "Veskal: the settings are used without a lock: %s.\n",
                     qPrintable(settingsLock.problem()));
    // A profile whose rewrite in place a power cut broke off gets the
    // settings it was being saved with back before it is read.
    if (const std::optional<QString> restored = finishInterruptedRewrite(settings.path))
        std::fprintf(stderr, "Veskal: %s\n", qPrintable(*restored));
    TForm1 Form1(settings);
    if (!Form1.started())
        return 1;
    Form1.Com232Port->setDeviceForPort(commandLine.deviceForPort());
    const SessionEnd sessionEnd(Form1, Form1.session());
    Form1.show();
    return VeskalApplication::exec();
}
