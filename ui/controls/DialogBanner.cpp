/*
 * Paints the strip across a dialog's top, starting at the right: the picture is placed first
 * because its left edge ends both the gradient and the title's room. The flat left half, the title
 * and the dark bottom line follow.
 */
#include "ui/controls/DialogBanner.h"

#include "ui/controls/GradientFill.h"
#include "ui/controls/SystemMetrics.h"
#include "ui/controls/UiTheme.h"

#include <QPainter>

// Not opaque: what the banner leaves unpainted (right of its picture) shows
// the dialog beneath.
CDialogBanner::CDialogBanner(const UiTheme& theme, QWidget* parent) : QWidget(parent), m_theme(theme) {}

void CDialogBanner::SetBitmap(int bitmapId)
{
    // Cleared first, so id 0 leaves no picture; a resource that fails to load gives a null pixmap,
    // which paintEvent treats the same way.
    m_bitmap = QPixmap();
    if (bitmapId != 0)
        m_bitmap = QPixmap(QStringLiteral(":/bitmaps/%1.png").arg(bitmapId));
}

void CDialogBanner::paintEvent(QPaintEvent*)
{
    const QRect r = rect();
    const int middle = r.left() + r.width() / 2;
    int gradientRight = r.left() + r.width();
    QPainter painter(this);
    if (!m_bitmap.isNull()) {
        const int x = gradientRight - m_bitmap.width() - 2 * SM_CXDLGFRAME;
        painter.drawPixmap(x, (r.height() - m_bitmap.height()) / 2, m_bitmap);
        gradientRight = x;
    }
    // A picture wider than half the banner leaves no gradient at all.
    const QRect gradient(QPoint(middle, r.top()), QPoint(gradientRight - 1, r.bottom()));
    // QRect's corners are inclusive, hence the - 1 above: a 400 pixel banner without a picture
    // gives 200 to 399, and a picture starting exactly at the middle gives width 0.
    if (gradient.width() > 0)
        CGradientFill(gradient, m_theme.GetColor(88), m_theme.GetColor(89), true).Draw(painter, gradient);
    painter.fillRect(QRect(r.left(), r.top(), middle - r.left(), r.height()), m_theme.GetColor(34));

    painter.setPen(m_theme.GetColor(37));
    painter.setFont(m_theme.GetFont(12));
    const QRect textRect(QPoint(10, 6), QPoint(gradientRight - 1, r.bottom()));
    const QString shown = painter.fontMetrics().elidedText(m_text, Qt::ElideRight, textRect.width());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);

    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(0, r.bottom(), r.right(), r.bottom());
}
