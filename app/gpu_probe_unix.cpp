// SPDX-License-Identifier: GPL-3.0-or-later
#include "gpu_probe.h"

// Qt's platforms here ask nothing of the graphics card for a window that
// draws without OpenGL.
void leaveOutGpuProbe() {}
