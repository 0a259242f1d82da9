// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The steps of a fleet's plan, one row and one vessel at a time: planFleet
// takes them over the whole sheet at once, FleetPlanner over the rows an
// edit touched. Both give the same problems in the same words.

#include "fleet_making.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <optional>
#include <vector>

// The files a fleet is made from, each looked at once for a whole plan.
struct FleetSourceFiles {
    explicit FleetSourceFiles(const FleetSources& sources);
    FleetSources paths;
    QFileInfo base;
    QFileInfo sheet;
};

// The base's own problems: an identity in it would be every vessel's.
void checkFleetBase(const SettingsDocument& base, const FleetSources& sources,
                    std::vector<FleetProblem>& problems);

// The vessel of sheet row r, or nothing when the row has problems (added to
// problems). lineOfName holds the names (in lower case) of the rows before
// it, each with its line; the row's own is added when it has a usable one.
// The vessel's bytes are not made yet (writeProfile of its document).
std::optional<FleetVessel> planFleetRow(const SettingsDocument& base, const Sheet& sheet,
                                        const SheetHeader& header, int r, const QDir& folder,
                                        const FleetSourceFiles& sources,
                                        QHash<QString, int>& lineOfName,
                                        std::vector<FleetProblem>& problems);

// The refusal of vessel, whose identity of key ("mmsi" or "atis-mmsi") the
// earlier vessel first carries too.
FleetProblem sharedIdentityProblem(const Sheet& sheet, const SheetHeader& header,
                                   const QString& key, const FleetVessel& vessel,
                                   const FleetVessel& first);

// The warning of a vessel without an MMSI, or with one no ship's radio
// should carry.
std::optional<FleetProblem> mmsiKindProblem(const Sheet& sheet, const SheetHeader& header,
                                            const FleetVessel& vessel);

// The vessel's state against its profile in the folder (vessel.current,
// with its hash; nothing when there is none) and the folder's record; the
// problem of a profile changed by hand.
std::optional<FleetProblem> settleFleetVessel(FleetVessel& vessel,
                                              const std::optional<QByteArray>& currentHash,
                                              const FleetRecordReading& record, const Sheet& sheet);

// The refusal of a plan whose record cannot be trusted while profiles it
// should vouch for would change, or whose record's place holds what no
// record may replace; nothing otherwise.
std::optional<FleetProblem> recordFaultProblem(const FleetPlan& plan);
