/*
 * Each constructor saves the painter's current attribute and each destructor puts it back. The
 * painter must outlive its guards, and guards of one kind must end in reverse order.
 */
#include "ui/controls/PainterGuards.h"

#include <QPainter>

CPenGuard::CPenGuard(QPainter& painter, const QColor& colour) : m_painter(painter), m_previous(painter.pen())
{
    SetColor(colour);
}

CPenGuard::~CPenGuard()
{
    m_painter.setPen(m_previous);
}

void CPenGuard::SetColor(const QColor& colour)
{
    m_painter.setPen(QPen(colour, 1, Qt::SolidLine));
}

CBrushGuard::CBrushGuard(QPainter& painter, const QColor& colour) : m_painter(painter), m_previous(painter.brush())
{
    m_painter.setBrush(colour.isValid() ? QBrush(colour) : QBrush(Qt::NoBrush));
}

CBrushGuard::~CBrushGuard()
{
    m_painter.setBrush(m_previous);
}

CBoldFontGuard::CBoldFontGuard(QPainter& painter, bool bold) : m_painter(painter), m_previous(painter.font())
{
    // Any weight other than Bold counts as normal, so a medium font (500) stays as it is when bold
    // is false.
    if ((m_previous.weight() == QFont::Bold) == bold)
        return;
    QFont font = m_previous;
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    painter.setFont(font);
    m_changed = true;
}

CBoldFontGuard::~CBoldFontGuard()
{
    if (m_changed)
        m_painter.setFont(m_previous);
}
