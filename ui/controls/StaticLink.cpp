/*
 * Draws a label as an underlined link and turns a completed left click into a handler call or an
 * opened address. Mouse moves and leaves switch the hover flag, Clicked sets the visited flag, and
 * CurrentColor combines both for the next paint, hover first. A double click raises a flag that
 * its release consumes, so the pair runs Clicked once.
 */
#include "ui/controls/StaticLink.h"

#include "ui/controls/DrawingHelpers.h"
#include "ui/controls/CtlColor.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/UrlOpener.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

#include <utility>

CStaticLink::CStaticLink(const UiTheme& theme, QWidget* parent)
    : QLabel(parent), m_normal(theme.GetColor(46)), m_hover(theme.GetColor(47)),
      m_visitedColour(theme.GetColor(48))
{
    SetKeepsOwnColours(*this);
    // paintEvent draws the text literally, so the label must also measure it without reading
    // markup.
    setTextFormat(Qt::PlainText);
    // Without tracking, moves would arrive only while a button is held and hovering would go
    // unseen.
    setMouseTracking(true);
}

void CStaticLink::SetUrl(const QString& url)
{
    m_url = url;
    UpdateCursor();
}

void CStaticLink::UpdateCursor()
{
    // The hand only over a link that has an address of its own.
    if (m_url.isEmpty())
        unsetCursor();
    else
        setCursor(LoadHandCursor());
}

void CStaticLink::SetClickHandler(ClickHandler handler, void* userValue)
{
    m_handler = std::move(handler);
    m_userValue = userValue;
}

void CStaticLink::SetNormalColor(const QColor& colour)
{
    m_normal = colour;
    update();
}

void CStaticLink::SetHoverColor(const QColor& colour)
{
    m_hover = colour;
    update();
}

void CStaticLink::SetVisitedColor(const QColor& colour)
{
    m_visitedColour = colour;
    update();
}

QColor CStaticLink::CurrentColor() const
{
    if (m_hovering)
        return m_hover;
    return m_visited ? m_visitedColour : m_normal;
}

void CStaticLink::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QFont underlined = font();
    underlined.setUnderline(true);
    painter.setFont(underlined);
    painter.setPen(CurrentColor());
    const int flags = static_cast<int>(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0);
    painter.drawText(contentsRect(), flags, text());
}

void CStaticLink::mouseMoveEvent(QMouseEvent* event)
{
    m_hovering = true;
    update();
    QLabel::mouseMoveEvent(event);
}

void CStaticLink::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    QLabel::leaveEvent(event);
}

void CStaticLink::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // The second click of a double click is part of it, not a click of its
    // own: a link double-clicked out of habit opens its page once.
    if (std::exchange(m_doubleClicking, false))
        return;
    // A release dragged off the link cancels the click.
    if (rect().contains(event->position().toPoint()))
        Clicked();
}

void CStaticLink::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_doubleClicking = true;
    QLabel::mouseDoubleClickEvent(event);
}

void CStaticLink::Clicked()
{
    if (m_handler) {
        // The link is still used after the handler returns, so the handler must not delete it.
        m_handler(*this, m_userValue);
    } else {
        // The text is stored as the address: later text changes do not alter it, and SetUrl brings
        // up the hand cursor.
        if (m_url.isEmpty())
            SetUrl(text());
        // No text either: the link is not marked visited.
        if (m_url.isEmpty()) {
            update();
            return;
        }
        // A refused or failed address still counts as followed, as the shell's would.
        (void)OpenUrl(m_url);
    }
    m_visited = true;
    update();
}
