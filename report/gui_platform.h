// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The toolkit platform a command line paints on without a display: the
// offscreen one on Unix, where it reads the machine's fonts through
// fontconfig; the system's own on Windows, which needs no display either.
// Null for the toolkit's default.
const char* commandLinePlatform();
