#include "ui/controls/MaskedPixmap.h"

#include <QBitmap>
#include <QImage>

QPixmap LoadMaskedPixmap(const QString& resource)
{
    QPixmap pixmap(resource);
    if (!pixmap.isNull())
        pixmap.setMask(pixmap.createMaskFromColor(QColor(255, 0, 255), Qt::MaskInColor));
    return pixmap;
}
