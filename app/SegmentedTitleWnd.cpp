/*
 * Paints two centred lines, the title at the top and the subtitle at the bottom, and asks the
 * layout for room for both. The height comes from the fonts and not from the texts, so SetTitle
 * needs a repaint but no new layout.
 */
#include "app/SegmentedTitleWnd.h"

#include "ui/controls/UiTheme.h"
#include "ui/controls/WinMgr.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int kTitleFont = 10;
constexpr int kSubtitleFont = 11;

int TextHeight(const UiTheme& theme, int font)
{
    // A fixed sample gives the same height whatever the title says, even when it is empty.
    return QFontMetrics(theme.GetFont(font)).boundingRect(QStringLiteral("ABC")).height();
}

void DrawLine(QPainter& painter, const QRect& area, const QFont& font, Qt::Alignment vertical, const QString& text)
{
    painter.setFont(font);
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
    DrawLine(painter, inner, m_theme.GetFont(kTitleFont), Qt::AlignTop, m_title);
    DrawLine(painter, inner, m_theme.GetFont(kSubtitleFont), Qt::AlignBottom, m_subtitle);
}

void CSegmentedTitleWnd::SizeQuery(LayoutSizeInfo& info)
{
    // Paint insets the strip by 2 pixels above and below. With line heights of 16 and 13 this asks
    // for 34, which leaves 30 inside for 29 of text.
    info.minHeight = TextHeight(m_theme, kTitleFont) + TextHeight(m_theme, kSubtitleFont) + 5;
}
