/*
 * Paints a header strip with an icon, a title, a clickable link text and a rule below. The setters
 * store their value and request a repaint; paintEvent lays everything out and records where the
 * link landed in m_linkRect. The mouse handlers and GetLinkRect rely on that rectangle, so changed
 * link text affects them only after the next paint.
 */
#include "ui/controls/HeaderInfoCtrl.h"

#include "core/text/StringTable.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/WinMgr.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

// A missing string becomes an empty text.
std::string Text(unsigned id)
{
    return LoadStringResource(id).value_or(std::string());
}

constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;

} // namespace

CHeaderInfoCtrl::CHeaderInfoCtrl(const UiTheme& theme, QWidget* parent) : QWidget(parent), m_theme(theme)
{
    // Without tracking, move events arrive only while a button is held, and the cursor would not
    // change on hovering.
    setMouseTracking(true);
}

void CHeaderInfoCtrl::SetTitle(unsigned stringId)
{
    SetTitle(Text(stringId));
}

void CHeaderInfoCtrl::SetTitle(const std::string& text)
{
    m_title = text;
    update();
}

void CHeaderInfoCtrl::SetLinkText(unsigned stringId)
{
    SetLinkText(Text(stringId));
}

void CHeaderInfoCtrl::SetLinkText(const std::string& text)
{
    m_linkText = text;
    update();
}

void CHeaderInfoCtrl::SetIcon(const QPixmap& icon)
{
    m_icon = icon;
    update();
}

// In screen coordinates, whereas m_linkRect is relative to the control.
QRect CHeaderInfoCtrl::GetLinkRect() const
{
    return m_linkRect.translated(mapToGlobal(QPoint(0, 0)));
}

bool CHeaderInfoCtrl::OnWinMgr(int id, LayoutNotify& notify)
{
    // Answers only the size query addressed to this control's own id; other notifications are left
    // unhandled.
    if (notify.code != WINMGR_SIZE_QUERY || id != GetDlgCtrlID(*this))
        return false;
    notify.sizeInfo.minHeight = 50;
    return true;
}

void CHeaderInfoCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int l = 0;
    const int t = 0;
    const int r = width();
    const int b = height();
    painter.fillRect(rect(), m_theme.GetColor(82));

    painter.setFont(m_theme.GetFont(15));
    // At a height of 50 the title takes rows 0 to 19, the link 20 to 39 and the rule row 45. The -
    // 1 terms are there because a QRect built from two points includes both.
    const QRect titleRect(QPoint(l + 40, t), QPoint(r - 1, (b - 10) / 2 - 1));
    painter.drawText(titleRect, kTextFlags,
                     painter.fontMetrics().elidedText(QString::fromStdString(m_title), Qt::ElideRight, titleRect.width()));

    painter.setFont(m_theme.GetFont(16));
    painter.setPen(m_theme.GetColor(83));
    const QRect area(QPoint(l + 40, (b - 10) / 2), QPoint(r - 1, b - 10 - 1));
    const QString link =
        painter.fontMetrics().elidedText(QString::fromStdString(m_linkText), Qt::ElideRight, area.width());
    // The link's own extent from the area's top-left corner: only the text is clickable.
    QRect measured = link.isEmpty() ? QRect() : painter.fontMetrics().boundingRect(area, kTextFlags, link);
    if (!measured.isEmpty())
        measured = QRect(area.topLeft(), measured.size()).intersected(area);
    painter.drawText(measured, kTextFlags, link);
    m_linkRect = measured;

    if (!m_icon.isNull())
        painter.drawPixmap(5, 5, m_icon);
    painter.setPen(m_theme.GetPen(7));
    painter.drawLine(l + 5, b - 5, r - 5, b - 5);
}

void CHeaderInfoCtrl::mouseMoveEvent(QMouseEvent* event)
{
    setCursor(m_linkRect.contains(event->position().toPoint()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

void CHeaderInfoCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_linkRect.contains(event->position().toPoint()))
        emit LinkClicked(GetDlgCtrlID(*this));
    QWidget::mousePressEvent(event);
}
