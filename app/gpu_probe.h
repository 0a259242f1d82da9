// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Leaves out the toolkit's look at the graphics card on Windows. The static
// Qt for Windows, built without OpenGL, still asks Direct3D 9 about the card
// when the first top-level window is made, to keep an OpenGL window on the
// screen its card drives. Under Wine that question starts an OpenGL driver
// in software, about a third of the program's start-up; on Windows it loads
// the card's driver for nothing. The windows draw without OpenGL, so the
// question is settled, with no screen forced, before any window exists.
// Nothing on other systems.
void leaveOutGpuProbe();
