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

CStockObjectGuard::CStockObjectGuard(QPainter& painter, Stock object, const QColor& textColour)
    : m_painter(painter), m_previousPen(painter.pen()), m_previousBrush(painter.brush())
{
    switch (object) {
    case Stock::NullBrush:
        painter.setBrush(Qt::NoBrush);
        break;
    case Stock::WhiteBrush:
        painter.setBrush(Qt::white);
        break;
    case Stock::BlackBrush:
        painter.setBrush(Qt::black);
        break;
    case Stock::NullPen:
        painter.setPen(Qt::NoPen);
        break;
    case Stock::WhitePen:
        painter.setPen(QPen(Qt::white, 1));
        break;
    case Stock::BlackPen:
        painter.setPen(QPen(Qt::black, 1));
        break;
    }
    // Text is drawn with the pen: a text colour replaces the pen's colour.
    if (textColour.isValid()) {
        QPen pen = painter.pen();
        pen.setColor(textColour);
        painter.setPen(pen);
    }
}

CStockObjectGuard::~CStockObjectGuard()
{
    m_painter.setPen(m_previousPen);
    m_painter.setBrush(m_previousBrush);
}

CBoldFontGuard::CBoldFontGuard(QPainter& painter, bool bold) : m_painter(painter), m_previous(painter.font())
{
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
