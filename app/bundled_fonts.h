// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLatin1String>

// The two faces the window is laid out with. They are built into the program
// and registered at start-up, so the window looks the same on every machine,
// whatever fonts it has installed. Only their bold style is carried.
inline constexpr QLatin1String WindowSansFamily("Liberation Sans");
inline constexpr QLatin1String WindowMonoFamily("Liberation Mono");

// Adds the built-in faces to the toolkit's font database. Needs the
// application object and runs before any window is created.
void registerBundledFonts();
