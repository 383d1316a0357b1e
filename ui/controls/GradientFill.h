#pragma once

#include <QColor>
#include <QRect>

class QPainter;

// A linear two-colour gradient that runs over an extent: from left to right
// when horizontal, else from top to bottom. Drawing a target other than the
// extent shows the matching part of the gradient.
class CGradientFill {
public:
    CGradientFill(const QRect& extent, const QColor& start, const QColor& end, bool horizontal);

    // Nothing for an empty target; a solid fill when both colours are equal.
    void Draw(QPainter& painter, const QRect& target) const;

private:
    QRect m_extent;
    QColor m_start;
    QColor m_end;
    bool m_horizontal;
};
