// SPDX-License-Identifier: GPL-3.0-or-later
#include "bundled_fonts.h"

#include <QFontDatabase>
#include <QResource>

void registerBundledFonts() {
    // The faces are stored uncompressed, so the font database reads them
    // where they lie in the executable, without a copy. Should one be
    // refused, the window falls back to the machine's fonts of the same
    // metrics.
    for (const char* face : {":/fonts/LiberationSans-Bold.ttf", ":/fonts/LiberationMono-Bold.ttf"})
        QFontDatabase::addApplicationFontFromData(
            QResource(QLatin1String(face)).uncompressedData());
}
