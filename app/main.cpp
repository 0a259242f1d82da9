#include "command_line.h"
#include "main_window.h"
#include "parent_console.h"
#include "serial_link.h"
#include "session_end.h"
#include "veskal_application.h"

#include <QIcon>

int main(int argc, char** argv) {
    const CommandLine commandLine = readCommandLine(argc, argv);
    if (commandLine.exitStatus) {
        useParentConsole();
        return commandLine.finish();
    }
    VeskalApplication app(argc, argv);
    VeskalApplication::setWindowIcon(QIcon(QStringLiteral(":/veskal.png")));
    // Names the installed desktop entry (Veskal.desktop), so docks and Wayland
    // compositors show its icon for the window and group it with the entry.
    VeskalApplication::setDesktopFileName(QStringLiteral("Veskal"));
    TForm1 Form1(VeskalApplication::applicationFilePath(), commandLine.settingsFile);
    if (!Form1.started())
        return 1;
    Form1.Com232Port->setDeviceForPort(commandLine.deviceForPort());
    const SessionEnd sessionEnd(Form1);
    Form1.show();
    return app.exec();
}
