#pragma once

#include <QColor>
#include <QWidget>

#include <array>
#include <cstdint>

class UiTheme;

// A progress bar painted as a shaded tube in a light frame. The range and
// position are whole 32-bit values; an empty or reversed range fills nothing.
class CColorProgressCtrl : public QWidget {
public:
    explicit CColorProgressCtrl(const UiTheme& theme, QWidget* parent = nullptr);

    void SetRange(std::int32_t lower, std::int32_t upper);
    void GetRange(std::int32_t& lower, std::int32_t& upper) const;
    void SetPos(std::int32_t position);
    std::int32_t GetPos() const { return m_position; }
    // Fills from the bottom up instead of from the left.
    void SetVertical(bool vertical);
    // The shades c0 to c8 in use.
    const QColor& Shade(int index) const { return m_shades[static_cast<std::size_t>(index)]; }
    // How far the bar is filled: width (or height when vertical) in pixels.
    int FilledExtent() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void PaintHorizontal(QPainter& painter, int filled);
    void PaintVertical(QPainter& painter, int filled);

    const UiTheme& m_theme;
    std::array<QColor, 9> m_shades;
    std::int32_t m_lower = 0;
    std::int32_t m_upper = 100;
    std::int32_t m_position = 0;
    bool m_vertical = false;
};
