// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A plain frame inside a window (a panel, a box round a pair of choices, a
// splitter) is a group to a screen reader. The toolkit gives such a frame
// the role of a top-level window, so a screen reader over AT-SPI takes the
// inner frame for an inactive window and keeps quiet about every control
// inside it. Installed once, for every window and style; nothing drawn
// changes.
void installAccessibleRoles();
