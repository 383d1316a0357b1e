/*
 * Edits 32-bit bitmaps in place: sets or scales their alpha, lays one over another, or gives the
 * pixels of a corner's colour a chosen alpha. Byte 3 of a pixel is its alpha and bytes 0 to 2 its
 * colour throughout. Opacities are clamped to 0 to 1, and products are cut down to whole bytes,
 * not rounded.
 */
#include "platform/image/AlphaFilters.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace {

double Clamped(double opacity)
{
    return std::clamp(opacity, 0.0, 1.0);
}

// For alpha a and value v: [0][a][v] = a v / 255 and [1][a][v] =
// (255 - a) v / 255, built once for the process.
const std::array<std::array<std::array<std::uint8_t, 256>, 256>, 2>& BlendTables()
{
    // A static local is built once, on the first call, even if several threads arrive together.
    // The tables take 131072 bytes, so they are built on the heap rather than the stack.
    static const auto tables = [] {
        auto built = std::make_unique<std::array<std::array<std::array<std::uint8_t, 256>, 256>, 2>>();
        for (unsigned a = 0; a < 256; ++a)
            for (unsigned v = 0; v < 256; ++v) {
                (*built)[0][a][v] = static_cast<std::uint8_t>(a * v / 255);
                (*built)[1][a][v] = static_cast<std::uint8_t>((255 - a) * v / 255);
            }
        return built;
    }();
    return *tables;
}

// memcpy reads the four bytes without alignment or aliasing trouble. The word is only compared for
// equality, so byte order does not matter.
std::uint32_t Word(const std::uint8_t* pixel)
{
    std::uint32_t word = 0;
    std::memcpy(&word, pixel, 4);
    return word;
}

} // namespace

void SetAlpha(Bitmap32& bitmap, double opacity)
{
    // The fraction is dropped: an opacity of 0.5 gives 127.
    const auto alpha = static_cast<std::uint8_t>(Clamped(opacity) * 255);
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            bitmap.Pixel(x, y)[3] = alpha;
}

// Multiplies the alpha already there, so repeated calls add up: 200 at 0.5 becomes 100, then 50.
void ScaleAlpha(Bitmap32& bitmap, double opacity)
{
    const double scale = Clamped(opacity);
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
            std::uint8_t& alpha = bitmap.Pixel(x, y)[3];
            alpha = static_cast<std::uint8_t>(alpha * scale);
        }
}

// The position may be negative or run past the edge; only the overlapping part is drawn. At x = -2
// the overlay's first two columns are skipped.
void AlphaOverlay(Bitmap32& target, const Bitmap32& overlay, int x, int y)
{
    if (target.IsEmpty() || overlay.IsEmpty())
        return;
    const auto& tables = BlendTables();
    for (int row = 0; row < overlay.Height() && y + row < target.Height(); ++row) {
        if (y + row < 0)
            continue;
        for (int column = 0; column < overlay.Width() && x + column < target.Width(); ++column) {
            if (x + column < 0)
                continue;
            const std::uint8_t* const source = overlay.Pixel(column, row);
            std::uint8_t* const pixel = target.Pixel(x + column, y + row);
            const std::uint8_t a = source[3];
            // A shortcut for opaque pixels: the blend would give the same bytes, as the target's
            // share is 0.
            if (a == 255) {
                std::copy_n(source, 4, pixel);
                continue;
            }
            // With alpha 128, source 200 and target 100 this is 100 + 49 = 149. Both shares are
            // cut down and the weights add up to 255, so the sum cannot pass 255.
            for (int channel = 0; channel < 3; ++channel)
                pixel[channel] = static_cast<std::uint8_t>(tables[0][a][source[channel]] + tables[1][a][pixel[channel]]);
            // The target takes the overlay's alpha, not a mix: where that is 0 the colour stays
            // but the alpha becomes 0.
            pixel[3] = a;
        }
    }
}

// Corners 0 to 3 are the first row's left and right, then the last row's left and right. Any other
// number lets the corners vote.
void CornerColorKey(Bitmap32& bitmap, int corner, double opacity)
{
    if (bitmap.IsEmpty())
        return;
    const int right = bitmap.Width() - 1;
    const int bottom = bitmap.Height() - 1;
    const std::array<const std::uint8_t*, 4> corners{bitmap.Pixel(0, 0), bitmap.Pixel(right, 0),
                                                     bitmap.Pixel(0, bottom), bitmap.Pixel(right, bottom)};
    std::size_t chosen = 0;
    if (corner >= 0 && corner <= 3) {
        chosen = static_cast<std::size_t>(corner);
    } else {
        // Chooses the corner that equals the most others, alpha included. Corners A, B, B, C score
        // 0, 1, 1, 0, so index 1 wins. Ties go to the lowest index, and four different corners
        // give corner 0.
        int most = -1;
        for (std::size_t i = 0; i < 4; ++i) {
            int matches = 0;
            for (std::size_t j = 0; j < 4; ++j)
                matches += i != j && Word(corners[i]) == Word(corners[j]) ? 1 : 0;
            if (matches > most) {
                most = matches;
                chosen = i;
            }
        }
    }
    // Only the three colour bytes form the key, so pixels match whatever alpha they have.
    std::uint8_t key[3];
    std::copy_n(corners[chosen], 3, key);
    const auto alpha = static_cast<std::uint8_t>(Clamped(opacity) * 255);
    for (int y = 0; y <= bottom; ++y)
        for (int x = 0; x <= right; ++x) {
            std::uint8_t* const pixel = bitmap.Pixel(x, y);
            if (std::equal(key, key + 3, pixel))
                pixel[3] = alpha;
        }
}
