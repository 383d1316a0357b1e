#include "app/SegmentedTitleWnd.h"

#include "ui/controls/UiTheme.h"
#include "ui/controls/WinMgr.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int kTitleFont = 10;
constexpr int kSubtitleFont = 11;

int TextHeight(int font)
{
    return QFontMetrics(GetUiTheme().GetFont(font)).boundingRect(QStringLiteral("ABC")).height();
}

void DrawLine(QPainter& painter, const QRect& area, int font, Qt::Alignment vertical, const QString& text)
{
    painter.setFont(GetUiTheme().GetFont(font));
    const QFontMetrics metrics(painter.font());
    painter.drawText(area, static_cast<int>(Qt::AlignHCenter | vertical) | Qt::TextSingleLine,
                     metrics.elidedText(text, Qt::ElideRight, area.width()));
}

} // namespace

void CSegmentedTitleWnd::SetTitle(const QString& title, const QString& subtitle)
{
    m_title = title;
    m_subtitle = subtitle;
    update();
}

void CSegmentedTitleWnd::Paint(QPainter& painter)
{
    painter.fillRect(rect(), m_background);
    const QRect inner = rect().adjusted(2, 2, -2, -2);
    DrawLine(painter, inner, kTitleFont, Qt::AlignTop, m_title);
    DrawLine(painter, inner, kSubtitleFont, Qt::AlignBottom, m_subtitle);
}

void CSegmentedTitleWnd::SizeQuery(LayoutSizeInfo& info)
{
    info.minHeight = TextHeight(kTitleFont) + TextHeight(kSubtitleFont) + 5;
}
