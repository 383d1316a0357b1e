#pragma once

#include <QColor>
#include <QSlider>

#include <array>

// A slider whose channel and thumb the program paints: the thumb is shaded
// from one colour in steps of 51 per channel and carries grip lines; pressed,
// it darkens by one step.
class CColorSliderCtrl : public QSlider {
public:
    explicit CColorSliderCtrl(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);

    // Stored; shows with the next paint.
    void SetChannelColor(const QColor& colour);
    // These repaint at once.
    void SetThumbColor(const QColor& colour);
    void SetSelectionColor(const QColor& colour);

    // The shades t0 to t4 and s1 to s3 (indices 0 to 7) in use.
    const QColor& Shade(int index) const { return m_shades[static_cast<std::size_t>(index)]; }

    // The drawing steps, in the thumb's and the channel's rectangles.
    void PaintThumb(QPainter& painter, const QRect& item, bool pressed);
    void PaintChannel(QPainter& painter, const QRect& item);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void ComputeShades();

    QColor m_selection;
    QColor m_channel;
    QColor m_thumb;
    std::array<QColor, 8> m_shades;
};
