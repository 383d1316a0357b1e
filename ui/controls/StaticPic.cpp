/*
 * Paints a borrowed picture shrunk to fit, with variants for rounded clipping and a rounded frame.
 * paintEvent opens the painter and hands it to the virtual DrawItem, which in the base calls the
 * virtual DrawBackground before the picture, so derived classes can replace either step. Right
 * presses and left double clicks emit the current picture pointer, which is null when none is set.
 */
#include "ui/controls/StaticPic.h"

#include "ui/controls/UiTheme.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

QPainterPath Rounded(const QRectF& rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, 3, 3);
    return path;
}

} // namespace

CStaticPic::CStaticPic(const UiTheme& theme, QWidget* parent) : QWidget(parent), m_theme(theme)
{
    // Qt then does not erase before painting; the base DrawBackground covers the whole rectangle
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CStaticPic::DrawBackground(QPainter& painter)
{
    painter.fillRect(rect(), m_theme.GetColor(22));
}

void CStaticPic::DrawItem(QPainter& painter)
{
    DrawBackground(painter);
    if (m_picture == nullptr)
        return;
    const QImage& shown = *m_picture;
    const int w = width();
    const int h = height();
    // Starts at 1, so small pictures are not enlarged, and the tighter side wins. A 400 by 400
    // picture in 200 by 100 gives 0.5 for the width, then 0.25 for the height, and is drawn 100 by
    // 100 at x 50, y 0.
    double scale = 1.0;
    if (shown.width() > w)
        scale = static_cast<double>(w) / shown.width();
    if (shown.height() > h)
        scale = std::min(scale, static_cast<double>(h) / shown.height());
    const int drawnWidth = static_cast<int>(shown.width() * scale);
    const int drawnHeight = static_cast<int>(shown.height() * scale);
    const int x = std::max((w - drawnWidth) / 2, 0);
    const int y = std::max((h - drawnHeight) / 2, 0);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(x, y, drawnWidth, drawnHeight), shown);
}

void CStaticPic::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    DrawItem(painter);
}

void CStaticPic::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        emit PictureRightClicked(m_picture);
    QWidget::mousePressEvent(event);
}

void CStaticPic::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit PictureDoubleClicked(m_picture);
    QWidget::mouseDoubleClickEvent(event);
}

CRoundPicture::CRoundPicture(const UiTheme& theme, QWidget* parent) : CStaticPic(theme, parent)
{
    // The corners outside the clip stay unpainted, so Qt must fill them from behind.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void CRoundPicture::DrawItem(QPainter& painter)
{
    const QPainterPath region = Rounded(QRectF(1, 1, width() - 1, height() - 1));
    painter.save();
    painter.setClipPath(region);
    CStaticPic::DrawItem(painter);
    painter.restore();
    if (m_framed) {
        painter.setPen(QPen(m_theme.GetColor(41), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(Rounded(QRectF(1, 1, width() - 2, height() - 2)));
    }
}

// The border is what the second fill leaves uncovered: on 100 by 60 the inner shape is 98 by 58 at
// (1, 1).
void CRoundedFrame::DrawFrame(QPainter& painter)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_theme.GetColor(41));
    painter.drawPath(Rounded(QRectF(0, 0, width(), height())));
    painter.setBrush(m_theme.GetColor(40));
    painter.drawPath(Rounded(QRectF(1, 1, width() - 2, height() - 2)));
    painter.restore();
}

// Through this, a derived class that calls CStaticPic::DrawItem gets the frame under its picture.
void CRoundedFrame::DrawBackground(QPainter& painter)
{
    DrawFrame(painter);
}

void CRoundedFrame::DrawItem(QPainter& painter)
{
    DrawFrame(painter);
}
