/*
 * Shifts or averages the red, green and blue of colours; results are opaque because alpha is not
 * carried over.
 */
#include "ui/controls/ShadeColors.h"

QColor LightenColor(const QColor& colour, int n)
{
    // With n = 10, 240 becomes 250 but 250 stays 250.
    const auto step = [n](int channel) { return channel + n < 256 ? channel + n : channel; };
    return QColor(step(colour.red()), step(colour.green()), step(colour.blue()));
}

QColor DarkenColor(const QColor& colour, int n)
{
    const auto step = [n](int channel) { return channel >= n ? channel - n : channel; };
    return QColor(step(colour.red()), step(colour.green()), step(colour.blue()));
}

QColor MiddleColor(const QColor& a, const QColor& b)
{
    // The shift rounds down: 10 and 5 give 10 - 3 = 7.
    const auto middle = [](int x, int y) { return (x + ((y - x) >> 1)) & 0xFF; };
    return QColor(middle(a.red(), b.red()), middle(a.green(), b.green()), middle(a.blue(), b.blue()));
}
