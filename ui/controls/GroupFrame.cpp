/*
 * Draws a rounded frame and lays the caption over its top line. The order matters: the line is
 * drawn whole, then the caption's box is filled with the background colour to cut the gap, then
 * the text goes on top.
 */
#include "ui/controls/GroupFrame.h"

#include "ui/controls/CtlColor.h"

#include <QFontDatabase>
#include <QPainter>

CGroupFrame::CGroupFrame(const QColor& background, const QColor& frame, const QColor& text, QWidget* parent)
    : QLabel(parent), m_background(background), m_frame(frame), m_text(text),
      m_font(QFontDatabase::systemFont(QFontDatabase::GeneralFont))
{
    SetKeepsOwnColours(*this);
}

void CGroupFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The interior stays as the parent painted it.
    painter.setPen(QPen(m_frame, 1));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline covers width + 1 pixels: the line stays inside the control.
    painter.drawRoundedRect(QRect(0, 8, width() - 1, height() - 9), 5, 5);
    if (text().isEmpty())
        return;
    const QString caption = QLatin1Char(' ') + text() + QLatin1Char(' ');
    painter.setFont(m_font);
    const QFontMetrics metrics(m_font);
    // The box starts above the line and reaches across it; the added spaces keep the line's ends
    // off the letters.
    const QRect box(QPoint(10, 1), metrics.size(Qt::TextSingleLine, caption));
    painter.fillRect(box, m_background);
    painter.setPen(m_text);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, caption);
}
