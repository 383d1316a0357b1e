/*
 * Loads pictures and clears their key-coloured pixels; the pixmap loader is a conversion of the
 * image loader's result.
 */
#include "ui/controls/MaskedPixmap.h"

#include <QColor>

#include <algorithm>

QImage LoadMaskedImage(const QString& resource)
{
    QImage image(resource);
    if (image.isNull())
        return image;
    image = image.convertToFormat(QImage::Format_ARGB32);
    // qRgb sets full alpha, so only opaque pixels of exactly this colour match; 254, 0, 255 stays
    // visible.
    constexpr QRgb kKey = qRgb(255, 0, 255);
    for (int y = 0; y < image.height(); ++y) {
        auto* const row = reinterpret_cast<QRgb*>(image.scanLine(y));
        std::replace(row, row + image.width(), kKey, QRgb{0});
    }
    return image;
}

QPixmap LoadMaskedPixmap(const QString& resource)
{
    return QPixmap::fromImage(LoadMaskedImage(resource));
}
