#pragma once

#include "platform/image/Bitmap32.h"

#include <QColor>

// Fills a whole picture with one colour and alpha, laying a background under
// a picture with transparency.
class PLFilterFillColor {
public:
    explicit PLFilterFillColor(const QColor& colour) : m_colour(colour) {}
    void ApplyInPlace(Bitmap32& bitmap) const;

private:
    QColor m_colour;
};
