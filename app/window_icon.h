// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

// The window's icon, the picture of desktop/veskal.png. It is built into the
// program as raw pixels and made into an icon without the toolkit's image
// reader, whose first use looks through every image-format plugin on the
// machine: a cost at every start for one small picture.
QIcon windowIcon();

// The fleet window's icon, the picture of desktop/veskal-fleet.png, built in
// the same way (desktop/veskal_fleet_icon.bgra).
QIcon fleetWindowIcon();
