/*
 * Paints one synthetic picture pixel by pixel: a background chosen by height, discs blended over
 * it in table order, then noise on top. Every number is a constant, so repeated calls in one build
 * give the same picture. A bitmap that could not be created is returned as it is.
 */
#include "bench/PhotoLike.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

// Smooth sky and ground gradients, a few soft discs and sensor-like noise:
// enough detail that the encoder works as hard as on a camera picture.
Bitmap32 PhotoLike()
{
    Bitmap32 bitmap;
    if (!bitmap.Create(kPhotoWidth, kPhotoHeight))
        return bitmap;
    std::mt19937 random(24);
    std::normal_distribution<double> noise(0.0, 6.0);
    struct Disc {
        double x, y, r;
        int b, g, red;
    };
    const Disc discs[] = {{1500, 1200, 500, 40, 180, 230}, {4200, 2500, 900, 200, 90, 40},
                          {3000, 3400, 300, 60, 60, 200}, {5200, 800, 250, 240, 240, 240}};
    for (int y = 0; y < kPhotoHeight; ++y) {
        std::uint8_t* pixel = bitmap.Row(y);
        // 4000 * 55 / 100 is 2200, so rows 0 to 2199 are sky.
        const bool sky = y < kPhotoHeight * 55 / 100;
        for (int x = 0; x < kPhotoWidth; ++x, pixel += 4) {
            double b = sky ? 230 - y * 0.03 : 40 + x * 0.005;
            double g = sky ? 180 - y * 0.02 : 110 + std::sin(x * 0.01) * 20;
            double r = sky ? 120 + x * 0.01 : 60 + std::cos(y * 0.013) * 25;
            for (const Disc& disc : discs) {
                const double d = std::hypot(x - disc.x, y - disc.y);
                if (d < disc.r) {
                    // The weight falls from 1 at the centre to 0 at the rim, which leaves no hard
                    // edge.
                    const double w = 1.0 - d / disc.r;
                    b = b * (1 - w) + disc.b * w;
                    g = g * (1 - w) + disc.g * w;
                    r = r * (1 - w) + disc.red * w;
                }
            }
            // One value shifts all three channels, so the grain changes brightness, not hue.
            const double n = noise(random);
            pixel[0] = static_cast<std::uint8_t>(std::clamp(b + n, 0.0, 255.0));
            pixel[1] = static_cast<std::uint8_t>(std::clamp(g + n, 0.0, 255.0));
            pixel[2] = static_cast<std::uint8_t>(std::clamp(r + n, 0.0, 255.0));
        }
    }
    return bitmap;
}
