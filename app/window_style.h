// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QApplication;

// Where the application draws with Qt's Fusion style, puts the window's own
// style over it: the primitives of this window that Fusion draws otherwise
// from one Qt release to the next are drawn here, one way, so the window
// looks the same on every Qt. Any other style (Windows' native one, or one
// the user chose with -style) is left as it is.
void useWindowStyle(QApplication& application);
