#pragma once

#include <QColor>

// Hue as degrees x 255 / 360, lightness and saturation as fractions x 255,
// each truncated to 0-255.
void RgbToHls(const QColor& colour, int& hue, int& lightness, int& saturation);
QColor HlsToRgb(int hue, int lightness, int saturation);
// The colour with its lightness and saturation moved by the two percentages:
// up towards 255 for a positive one, down towards 0 for a negative one.
QColor ShadeColor(const QColor& colour, int lightness, int saturation);
