#pragma once

#include "platform/image/Bitmap32.h"

#include <QColor>

// Recolours a picture toward a target colour: each pixel takes the target's
// hue and saturation and a lightness of factor x its own plus (1 - factor) x
// the target's, keeping its alpha.
class PLFilterColorize {
public:
    PLFilterColorize(const QColor& target, double factor);
    void ApplyInPlace(Bitmap32& bitmap) const;
    void Apply(const Bitmap32& source, Bitmap32& destination) const;

private:
    double m_factor;
    double m_hue = 0;
    double m_saturation = 0;
    double m_scaledLightness = 0;
};

// Tinting keeps 0.4 of a pixel's own lightness; colourising keeps all of it.
void TintBitmap(const QColor& colour, Bitmap32& bitmap);
void TintBitmapCopy(const QColor& colour, const Bitmap32& source, Bitmap32& destination);
void ColorizeBitmap(const QColor& colour, Bitmap32& bitmap);
void ColorizeBitmapCopy(const QColor& colour, const Bitmap32& source, Bitmap32& destination);
