/*
 * Paints the label by itself, the background first and then the text in m_font and m_textColour,
 * while QLabel keeps the text, its alignment and its wrapping. The setters change this state and
 * the next paint reads it. With m_clickable set, a left press hands the text to OpenUrl.
 */
#include "ui/controls/Label.h"

#include "ui/controls/CtlColor.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/UrlOpener.h"

#include <QMouseEvent>
#include <QPainter>

CLabel::CLabel(const UiTheme& theme, QWidget* parent)
    : QLabel(parent), m_textColour(palette().color(QPalette::WindowText)),
      m_background(palette().color(QPalette::Button)), m_font(theme.GetFont(4))
{
    SetKeepsOwnColours(*this);
    // drawText in paintEvent knows no markup, so QLabel must treat the text as plain too.
    setTextFormat(Qt::PlainText);
}

CLabel& CLabel::SetText(const QString& text)
{
    setText(text);
    return *this;
}

CLabel& CLabel::SetBkColor(const QColor& colour)
{
    m_background = QBrush(colour);
    return *this;
}

CLabel& CLabel::SetTextColor(const QColor& colour)
{
    m_textColour = colour;
    repaint();
    return *this;
}

CLabel& CLabel::SetBold(bool bold)
{
    m_font.setWeight(bold ? QFont::Bold : QFont::Normal);
    repaint();
    return *this;
}

CLabel& CLabel::SetFontSize(int pixels)
{
    // The size must be above zero; QFont ignores others.
    m_font.setPixelSize(pixels);
    repaint();
    return *this;
}

CLabel& CLabel::SetClickable(bool clickable)
{
    m_clickable = clickable;
    return *this;
}

void CLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    painter.setFont(m_font);
    painter.setPen(m_textColour);
    const int flags = static_cast<int>(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0);
    painter.drawText(contentsRect(), flags, text());
}

void CLabel::mousePressEvent(QMouseEvent* event)
{
    // Acts on the press, not the release; the result of OpenUrl is dropped, so a failure shows
    // nothing here.
    if (m_clickable && event->button() == Qt::LeftButton)
        (void)OpenUrl(text());
    QLabel::mousePressEvent(event);
}
