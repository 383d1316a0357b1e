#pragma once

#include <QImage>
#include <QPalette>
#include <QProxyStyle>
#include <QSize>
#include <QStyle>

#include <cstdint>
#include <deque>

// The application's style for a window's scroll bars, their grooves drawn
// from a picture kept for each size and look. The style draws a groove as a
// gradient and translucent lines along the whole bar; the raster engine
// blends those a row at a time and hands every blend of 96 rows or more to
// its thread pool, the painting thread waiting for the pool's threads, so a
// long bar repainted at each scroll step held the step up for them (and, the
// first time, for starting them). The kept groove is one copy; the slider
// and the arrows are drawn by the style, over it, as before.
// UI thread only.
class CKeptGrooveStyle : public QProxyStyle {
public:
    CKeptGrooveStyle();

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;

private:
    struct Groove {
        QSize size;
        double pixelRatio = 1.0;
        std::uint32_t state = 0;
        std::uint32_t active = 0;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        qint64 palette = 0;
        QImage picture;

        bool Matches(const Groove& other) const;
    };

    // A few looks: a bar enabled and disabled, hovered and pressed.
    static constexpr std::size_t kKeptGrooves = 8;
    mutable std::deque<Groove> m_grooves;
};
