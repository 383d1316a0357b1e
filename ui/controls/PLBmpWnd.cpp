/*
 * Holds a picture and paints it over a filled background. SetBitmap scales and stores the picture,
 * and paintEvent later draws the stored pixels through a QImage that borrows them for that one
 * call. Neither storing a picture nor changing the edge repaints, so the caller has to call
 * update().
 */
#include "ui/controls/PLBmpWnd.h"

#include "platform/image/Resample.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

QImage ImageOverBitmap(const Bitmap32& bitmap)
{
    if (bitmap.IsEmpty())
        return {};
    // RGB32 makes Qt ignore the fourth byte, so a picture without alpha is drawn opaque whatever
    // that byte holds.
    return QImage(bitmap.Bits().data(), bitmap.Width(), bitmap.Height(), static_cast<qsizetype>(bitmap.Stride()),
                  bitmap.HasAlpha() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

CPLBmpWnd::CPLBmpWnd(const QColor& background, bool centre, QWidget* parent)
    : QWidget(parent), m_background(background), m_centre(centre)
{
    // Qt no longer erases the widget before painting, so paintEvent has to cover its whole area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool CPLBmpWnd::SetBitmap(Bitmap32& picture, unsigned maxWidth, unsigned maxHeight, bool noEnlarge)
{
    const int w = picture.Width();
    const int h = picture.Height();
    // An empty picture has no sides to scale by: it is kept as it is.
    if (maxWidth != 0 && maxHeight != 0 && w > 0 && h > 0) {
        // The smaller ratio makes both sides fit: 400 x 200 within 100 x 100 gives min(0.25, 0.5)
        // = 0.25, hence 100 x 50.
        double factor = std::min(static_cast<double>(maxWidth) / w, static_cast<double>(maxHeight) / h);
        if (noEnlarge && factor > 1)
            factor = 1;
        const int newWidth = static_cast<int>(w * factor + 0.5);
        const int newHeight = static_cast<int>(h * factor + 0.5);
        // A side that rounds to 0, or a size that stays the same, skips the resize.
        if (newWidth > 0 && newHeight > 0 && (newWidth != w || newHeight != h)) {
            std::vector<std::uint8_t> bits = ResizeBilinear32(picture.View(), newWidth, newHeight);
            // Assign is given only pixels and sides, so the alpha flag is read first and set again
            // afterwards.
            const bool hasAlpha = picture.HasAlpha();
            if (bits.empty() || !picture.Assign(std::move(bits), newWidth, newHeight))
                return false;
            picture.SetHasAlpha(hasAlpha);
        }
    }
    m_bitmap = picture;
    return true;
}

void CPLBmpWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    if (HasBitmap()) {
        QPoint at(0, 0);
        // A picture larger than the widget gets a negative offset and shows its middle: 300 wide
        // in 100 starts at -100.
        if (m_centre)
            at = QPoint((width() - m_bitmap.Width()) / 2, (height() - m_bitmap.Height()) / 2);
        painter.drawImage(at, ImageOverBitmap(m_bitmap));
    }
    if (m_sunken) {
        // A sunken edge: dark outer lines top and left, light ones bottom and right.
        const QPalette& colours = palette();
        // The last column and row. The dark lines stop one pixel short of them, so the light lines
        // own the shared corners.
        const int r = width() - 1;
        const int b = height() - 1;
        painter.setPen(colours.color(QPalette::Dark));
        painter.drawLine(0, 0, r - 1, 0);
        painter.drawLine(0, 0, 0, b - 1);
        painter.setPen(colours.color(QPalette::Light));
        painter.drawLine(0, b, r, b);
        painter.drawLine(r, 0, r, b);
        painter.setPen(colours.color(QPalette::Shadow));
        painter.drawLine(1, 1, r - 2, 1);
        painter.drawLine(1, 1, 1, b - 2);
        painter.setPen(colours.color(QPalette::Midlight));
        painter.drawLine(1, b - 1, r - 1, b - 1);
        painter.drawLine(r - 1, 1, r - 1, b - 1);
    }
}

void CPLBmpWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && parentWidget() != nullptr) {
        // The event queue takes ownership of the event and deletes it. The parent always sees
        // position (0, 0), not the place clicked.
        QCoreApplication::postEvent(parentWidget(),
                                    new QMouseEvent(QEvent::MouseButtonDblClick, QPointF(0, 0), QPointF(0, 0),
                                                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}
