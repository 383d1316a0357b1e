#include "ui/controls/TitleStatic.h"

#include "ui/controls/CtlColor.h"
#include "ui/controls/UiTheme.h"

#include <QPainter>

CTitleStatic::CTitleStatic(QWidget* parent) : QLabel(parent)
{
    SetKeepsOwnColours(*this);
    setEnabled(false);
}

void CTitleStatic::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const UiTheme& theme = GetUiTheme();
    painter.setFont(theme.GetFont(3));
    emit PaintBackground(painter);
    painter.setPen(theme.GetColor(21));
    const QString shown = painter.fontMetrics().elidedText(text(), Qt::ElideRight, width());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}
