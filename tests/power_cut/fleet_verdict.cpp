// SPDX-License-Identifier: GPL-3.0-or-later
// What the fleet window's table says of each vessel's profile when it opens
// a fleet: its own model over the base, the sheet and the profiles, one
// line a row ("a.json: as fleet wrote it"). The power-cut test runs it on
// each state a cut may leave, where no row may be "changed by hand" and the
// fleet's own problems must be none.
//
//   fleet_verdict BASE SHEET FOLDER

#include "fleet_sheet.h"
#include "fleet_table_model.h"
#include "settings_file.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 4) {
        std::fputs("usage: fleet_verdict BASE SHEET FOLDER\n", stderr);
        return 2;
    }
    try {
        const std::optional<SettingsDocument> base =
            readSettingsDocument(arguments.at(1), ContentRule::NamedFile);
        if (!base)
            throw std::runtime_error("no base");
        FleetTableModel model;
        model.setFleet(*base, readSheetFile(arguments.at(2)), arguments.at(3),
                       {arguments.at(1), arguments.at(2)});
        int profile = -1;
        for (int column = 0; column < model.columnCount(); ++column)
            if (model.headerData(column, Qt::Horizontal).toString() == QLatin1String("Profile"))
                profile = column;
        int status = 0;
        for (int row = 0; row < model.rowCount(); ++row) {
            const QString state = model.index(row, profile).data().toString();
            std::printf("%s: %s\n", qPrintable(model.index(row, 0).data().toString()),
                        qPrintable(state));
            if (state == QLatin1String("changed by hand"))
                status = 1;
        }
        for (const QString& problem : model.fleetProblems()) {
            std::printf("%s\n", qPrintable(problem));
            status = 1;
        }
        return status;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "fleet_verdict: %s\n", failure.what());
        return 2;
    }
}
