#include "ui/controls/GradientFill.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

CGradientFill::CGradientFill(const QRect& extent, const QColor& start, const QColor& end, bool horizontal)
    : m_extent(extent), m_start(start), m_end(end), m_horizontal(horizontal)
{
}

namespace {

// s + (e - s) * v / d with the product first and truncation toward zero;
// before the extent the colour stays at the start colour, past it at the end
// colour, rather than overflowing.
int Channel(int s, int e, int v, int d)
{
    if (d <= 0)
        return s;
    return std::clamp(s + (e - s) * std::clamp(v, 0, d) / d, 0, 255);
}

} // namespace

void CGradientFill::Draw(QPainter& painter, const QRect& target) const
{
    if (target.isEmpty())
        return;
    if (m_start.rgb() == m_end.rgb()) {
        painter.fillRect(target, m_start);
        return;
    }
    const int d = m_horizontal ? m_extent.width() : m_extent.height();
    const int span = m_horizontal ? target.width() : target.height();
    // A target that starts inside the extent, or before it, shows the shades
    // of the extent's rows (columns) it covers.
    const int offset = m_horizontal ? target.left() - m_extent.left() : target.top() - m_extent.top();
    QImage image(target.size(), QImage::Format_RGB32);
    for (int v = 0; v < span; ++v) {
        const QRgb colour = qRgb(Channel(m_start.red(), m_end.red(), offset + v, d),
                                 Channel(m_start.green(), m_end.green(), offset + v, d),
                                 Channel(m_start.blue(), m_end.blue(), offset + v, d));
        if (m_horizontal) {
            for (int y = 0; y < image.height(); ++y)
                reinterpret_cast<QRgb*>(image.scanLine(y))[v] = colour;
        } else {
            std::fill_n(reinterpret_cast<QRgb*>(image.scanLine(v)), image.width(), colour);
        }
    }
    painter.drawImage(target.topLeft(), image);
}
