/*
 * Shows a sponsor link in a bar: a filled panel leaves a thin band of the bar's own background at
 * the top, and the link covers the whole panel.
 */
#include "ui/account/player/windows/MediaSponsorBarWnd.h"

#include "ui/controls/DlgItem.h"
#include "ui/controls/StaticLink.h"
#include "ui/controls/UiTheme.h"

#include <QPainter>

namespace {

constexpr int kGap = 3;
constexpr int kLinkId = 0xFFFF;

} // namespace

// The link is built from m_inner, so the class must declare m_inner before m_link.
CMediaSponsorBarWnd::CMediaSponsorBarWnd(const UiTheme& theme, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_inner(new QWidget(this)), m_link(new CStaticLink(theme, m_inner))
{
    setCursor(Qt::ArrowCursor);
    // Without this, Qt would not paint the child's Window brush set below.
    m_inner->setAutoFillBackground(true);
    QPalette inner = m_inner->palette();
    inner.setBrush(QPalette::Window, theme.GetBrush(58));
    m_inner->setPalette(inner);
    SetDlgCtrlID(*m_link, kLinkId);
    m_link->setAlignment(Qt::AlignCenter);
    m_link->SetNormalColor(theme.GetColor(49));
    m_link->SetHoverColor(theme.GetColor(50));
    m_link->SetVisitedColor(theme.GetColor(51));
}

void CMediaSponsorBarWnd::SetSponsorText(const QString& text)
{
    m_link->setText(text);
}

void CMediaSponsorBarWnd::SetSponsorUrl(const QString& url)
{
    m_link->SetUrl(url);
}

void CMediaSponsorBarWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_theme.GetBrush(5));
}

void CMediaSponsorBarWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A bar 23 high gives a panel 20 high, starting at y = 3.
    m_inner->setGeometry(rect().adjusted(0, kGap, 0, 0));
    // Uses the panel's new size, so the panel is placed first.
    m_link->setGeometry(m_inner->rect());
}
