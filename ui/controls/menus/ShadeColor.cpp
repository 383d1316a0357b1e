/*
 * Shades a colour by a trip through hue, lightness and saturation, each an integer from 0 to 255:
 * the colour is split up, lightness and saturation are moved by a percentage, and the parts are
 * put together again.
 */
#include "ui/controls/menus/ShadeColor.h"

#include <algorithm>

namespace {

double HueToChannel(double m1, double m2, double hue)
{
    // The hue is in turns and arrives moved by at most a third, so one wrap in either direction
    // brings it back into 0 to 1.
    if (hue < 0)
        hue += 1;
    if (hue > 1)
        hue -= 1;
    if (6 * hue < 1)
        return m1 + (m2 - m1) * hue * 6;
    if (2 * hue < 1)
        return m2;
    if (3 * hue < 2)
        return m1 + (m2 - m1) * (2.0 / 3 - hue) * 6;
    return m1;
}

int Shift(int value, int percent)
{
    // Covers a share of the way to 255 or to 0: 100 by 50 gives 100 + 155 * 50 / 100 = 177, and
    // 200 by -25 gives 200 * 75 / 100 = 150.
    if (percent > 0)
        return value + (255 - value) * percent / 100;
    if (percent < 0)
        return value * (percent + 100) / 100;
    return value;
}

int ToByte(double fraction)
{
    return std::clamp(static_cast<int>(fraction * 255), 0, 255);
}

} // namespace

void RgbToHls(const QColor& colour, int& hue, int& lightness, int& saturation)
{
    const double r = colour.red() / 255.0;
    const double g = colour.green() / 255.0;
    const double b = colour.blue() / 255.0;
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    const double l = (max + min) / 2;
    double h = 0;
    double s = 0;
    // A grey has no spread to divide by, so its hue and saturation stay 0.
    if (max != min) {
        const double d = max - min;
        s = l <= 0.5 ? d / (max + min) : d / (2 - max - min);
        if (max == r)
            h = (g - b) / d;
        else if (max == g)
            h = 2 + (b - r) / d;
        else
            h = 4 + (r - g) / d;
        h *= 60;
        // Red largest with blue above green gives a negative angle, which a full turn makes
        // positive.
        if (h < 0)
            h += 360;
    }
    hue = std::clamp(static_cast<int>(h * 255 / 360), 0, 255);
    lightness = ToByte(l);
    saturation = ToByte(s);
}

QColor HlsToRgb(int hue, int lightness, int saturation)
{
    const double h = hue / 255.0;
    const double l = lightness / 255.0;
    const double s = saturation / 255.0;
    if (saturation == 0)
        return QColor(lightness, lightness, lightness);
    const double m2 = l <= 0.5 ? l * (1 + s) : l + s - l * s;
    const double m1 = 2 * l - m2;
    return QColor(ToByte(HueToChannel(m1, m2, h + 1.0 / 3)), ToByte(HueToChannel(m1, m2, h)),
                  ToByte(HueToChannel(m1, m2, h - 1.0 / 3)));
}

QColor ShadeColor(const QColor& colour, int lightness, int saturation)
{
    int h = 0;
    int l = 0;
    int s = 0;
    RgbToHls(colour, h, l, s);
    return HlsToRgb(h, Shift(l, lightness), Shift(s, saturation));
}
