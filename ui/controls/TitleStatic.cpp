/*
 * Paints a one-line title, cut with an ellipsis when too wide, over a background drawn by a
 * signal's receiver.
 */
#include "ui/controls/TitleStatic.h"

#include "ui/controls/CtlColor.h"
#include "ui/controls/UiTheme.h"

#include <QPainter>

CTitleStatic::CTitleStatic(const UiTheme& theme, QWidget* parent) : QLabel(parent), m_theme(theme)
{
    SetKeepsOwnColours(*this);
    setEnabled(false);
}

void CTitleStatic::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(m_theme.GetFont(3));
    emit PaintBackground(painter);
    // Set after the signal, whose receiver shares this painter and may change the pen.
    painter.setPen(m_theme.GetColor(21));
    const QString shown = painter.fontMetrics().elidedText(text(), Qt::ElideRight, width());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}
