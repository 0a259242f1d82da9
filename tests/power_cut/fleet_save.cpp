// SPDX-License-Identifier: GPL-3.0-or-later
// The fleet window's Save, pressed once: the window opens the fleet folder
// as it does for a user (offscreen), its Save button is clicked, and the
// program ends when Save has returned. The power-cut test traces it as the
// window's own path for the profiles and the fleet's record.
//
//   fleet_save FOLDER

#include "fleet_window.h"
#include "veskal_application.h"

#include <QDeadlineTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <cstdio>

int main(int argc, char** argv) {
    VeskalApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        std::fputs("usage: fleet_save FOLDER\n", stderr);
        return 2;
    }
    FleetWindow window(arguments.at(1), [] { return SerialPortList{}; });
    window.show();
    const QDeadlineTimer opened(10000);
    while (window.folder().isEmpty() && !opened.hasExpired())
        QTest::qWait(10);
    if (window.folder().isEmpty()) {
        std::fputs("fleet_save: the folder did not open\n", stderr);
        return 1;
    }
    window.SaveFleet->click();
    const QString status = window.FleetStatus->text();
    std::printf("%s\n", qPrintable(status));
    return status.startsWith(QLatin1String("Saved:")) ? 0 : 1;
}
