#include "main_window.h"
#include "session_end.h"
#include "veskal_application.h"

#include <QIcon>

int main(int argc, char** argv) {
    VeskalApplication app(argc, argv);
    VeskalApplication::setWindowIcon(QIcon(QStringLiteral(":/veskal.png")));
    // Names the installed desktop entry (Veskal.desktop), so docks and Wayland
    // compositors show its icon for the window and group it with the entry.
    VeskalApplication::setDesktopFileName(QStringLiteral("Veskal"));
    TForm1 Form1(VeskalApplication::applicationFilePath());
    const SessionEnd sessionEnd(Form1);
    Form1.show();
    return app.exec();
}
