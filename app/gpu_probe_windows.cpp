// SPDX-License-Identifier: GPL-3.0-or-later
#include "gpu_probe.h"

// The Windows platform plugin, linked into the executable with the static
// Qt, keeps whether it has settled which screen an OpenGL window must go to
// in this flag of its window class (qwindowswindow.cpp, Qt 6.4). While it is
// false, making a top-level window asks Direct3D 9 for the card's screen;
// once true, no screen is forced and nothing is asked. The plugin sets it
// back to false when the displays or the system's settings change, and then
// asks at the next top-level window, as it would have at the first.
class QWindowsWindow {
public:
    static bool m_screenForGLInitialized;
};

void leaveOutGpuProbe() {
    QWindowsWindow::m_screenForGLInitialized = true;
}
