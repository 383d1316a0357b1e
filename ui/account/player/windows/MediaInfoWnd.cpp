/*
 * Paints the strip with the title above the time and keeps the values it shows. The setters only
 * store, and those for the title and the current time also ask for a repaint. PreferredHeight and
 * paintEvent share one division of the height and have to be changed together.
 */
#include "ui/account/player/windows/MediaInfoWnd.h"

#include "ui/controls/UiTheme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kCorner = 5;
constexpr int kSideMargin = 4;
constexpr int kTextColour = 55;
constexpr int kBackground = 56;
constexpr int kFrameColour = 57;
constexpr int kFont = 17;

} // namespace

CMediaInfoWnd::CMediaInfoWnd(const UiTheme& theme, QWidget* parent) : QWidget(parent), m_theme(theme)
{
    setFont(theme.GetFont(kFont));
}

void CMediaInfoWnd::SetInfoText(const QString& text)
{
    m_title = text;
    update();
}

void CMediaInfoWnd::SetTotalTime(int hours, int minutes, int seconds)
{
    // No repaint is asked for here: a new total shows with the next SetCurrentTime or SetInfoText.
    m_times.totalHours = hours;
    m_times.totalMinutes = minutes;
    m_times.totalSeconds = seconds;
}

void CMediaInfoWnd::SetCurrentTime(int hours, int minutes, int seconds)
{
    m_times.currentHours = hours;
    m_times.currentMinutes = minutes;
    m_times.currentSeconds = seconds;
    update();
}

int CMediaInfoWnd::PreferredHeight() const
{
    return QFontMetrics(font()).height() * 2 + 15;
}

void CMediaInfoWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    // Half a pixel inwards puts a one pixel frame on the pixel centres, so that antialiasing does
    // not smear it over two.
    outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCorner, kCorner);
    painter.fillPath(outline, m_theme.GetBrush(kBackground));
    painter.setPen(m_theme.GetPen(kFrameColour));
    painter.drawPath(outline);
    painter.setPen(m_theme.GetColor(kTextColour));
    const QFontMetrics metrics(font());
    const int lineHeight = metrics.height();
    const int gap = (height() - 2 * lineHeight) / 3;
    const QRect lines = rect().adjusted(kSideMargin, 0, -kSideMargin, 0);
    // An empty title keeps its line, so the time stays in its place.
    const QString title = m_title.isEmpty() ? QStringLiteral(" ") : m_title;
    painter.drawText(QRect(lines.left(), gap, lines.width(), lineHeight), Qt::AlignLeft | Qt::TextSingleLine,
                     metrics.elidedText(title, Qt::ElideRight, lines.width()));
    painter.drawText(QRect(lines.left(), gap + lineHeight + gap, lines.width(), lineHeight),
                     Qt::AlignLeft | Qt::TextSingleLine, QString::fromStdString(control_bar_texts::TimeText(m_times)));
}
