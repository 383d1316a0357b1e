/*
 * Converts the target colour to hue, saturation and lightness once, then rebuilds each pixel from
 * that hue and saturation and a blend of the two lightnesses. The free functions differ only in
 * the factor and in whether they change the picture or a copy.
 */
#include "ui/controls/PLFilterColorize.h"

#include "core/text/ColourMath.h"

namespace {

constexpr double kTintFactor = 0.4;
constexpr double kColorizeFactor = 1.0;

} // namespace

PLFilterColorize::PLFilterColorize(const QColor& target, double factor) : m_factor(factor)
{
    double lightness = 0;
    RgbToHsl(target.red(), target.green(), target.blue(), m_hue, m_saturation, lightness);
    // The target's share is the same for all pixels. With factor 0.4 and target lightness 0.5 it
    // is 0.3, so a pixel of lightness 0.2 gets 0.08 + 0.3 = 0.38. With factor 1 it is 0.
    m_scaledLightness = lightness * (1 - factor);
}

void PLFilterColorize::ApplyInPlace(Bitmap32& bitmap) const
{
    for (int y = 0; y < bitmap.Height(); ++y) {
        for (int x = 0; x < bitmap.Width(); ++x) {
            std::uint8_t* p = bitmap.Pixel(x, y);
            // Pixels are stored blue, green, red, alpha; p[3] is left alone.
            const double l = RgbLightness(p[2], p[1], p[0]);
            int r = 0;
            int g = 0;
            int b = 0;
            HslToRgb(m_hue, m_saturation, l * m_factor + m_scaledLightness, r, g, b);
            p[0] = static_cast<std::uint8_t>(b);
            p[1] = static_cast<std::uint8_t>(g);
            p[2] = static_cast<std::uint8_t>(r);
        }
    }
}

void PLFilterColorize::Apply(const Bitmap32& source, Bitmap32& destination) const
{
    destination = source;
    ApplyInPlace(destination);
}

void TintBitmap(const QColor& colour, Bitmap32& bitmap)
{
    PLFilterColorize(colour, kTintFactor).ApplyInPlace(bitmap);
}

void TintBitmapCopy(const QColor& colour, const Bitmap32& source, Bitmap32& destination)
{
    PLFilterColorize(colour, kTintFactor).Apply(source, destination);
}

void ColorizeBitmap(const QColor& colour, Bitmap32& bitmap)
{
    PLFilterColorize(colour, kColorizeFactor).ApplyInPlace(bitmap);
}

void ColorizeBitmapCopy(const QColor& colour, const Bitmap32& source, Bitmap32& destination)
{
    PLFilterColorize(colour, kColorizeFactor).Apply(source, destination);
}
