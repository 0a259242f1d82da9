// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_icon.h"

#include <QImage>
#include <QPixmap>
#include <QResource>

namespace {
// desktop/veskal_icon.bgra: the pixels of veskal.png, 64 × 64, row by row,
// each as the bytes blue, green, red, alpha (not premultiplied). Made with
// ImageMagick: convert desktop/veskal.png -depth 8 BGRA:desktop/veskal_icon.bgra
constexpr int IconSide = 64;

QIcon iconOfPixels(const QString& resource) {
    const QResource pixels(resource);
    if (pixels.size() != qint64(IconSide) * IconSide * 4 ||
        pixels.compressionAlgorithm() != QResource::NoCompression)
        return {};
    // Those bytes are QImage's ARGB32 words on a little-endian machine.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the icon's pixels are stored little-endian");
    const QImage image(pixels.data(), IconSide, IconSide, IconSide * 4, QImage::Format_ARGB32);
    return QIcon(QPixmap::fromImage(image));
}
} // namespace

QIcon windowIcon() {
    return iconOfPixels(QStringLiteral(":/veskal_icon.bgra"));
}

QIcon fleetWindowIcon() {
    return iconOfPixels(QStringLiteral(":/veskal_fleet_icon.bgra"));
}
