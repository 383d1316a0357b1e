/*
 * Turns, resizes, crops and recolours 32-bit bitmaps. The resizing filters check source and size
 * first, let a resampler produce raw bits, and pass them to Finish, which builds the output
 * bitmap. FitWithinBox joins FitToBox, repeated halving and ResizeBilinear to shrink a picture in
 * place. Alpha flag and resolution are not part of the pixels, so the filters with a separate
 * output copy them over explicitly.
 */
#include "platform/image/ImageFilters.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <span>
#include <utility>

namespace {

// The resolution is taken over unchanged, even where the number of pixels differs from the source.
bool Finish(std::span<const std::uint8_t> bits, const Bitmap32& source, int width, int height, Bitmap32& out)
{
    if (!out.Assign(bits, width, height)) {
        out.Clear();
        return false;
    }
    out.SetHasAlpha(source.HasAlpha());
    out.SetResolution(source.ResolutionX(), source.ResolutionY());
    return true;
}

// INT_MAX stands for an unbounded side, as no picture side can exceed it.
int BoxSide(int side)
{
    return side > 0 ? side : INT_MAX;
}

// Tries the full box width first and falls back to the full height if the result is too tall. 4000
// by 3000 in a box of 1000 by 500 first gives 1000 by 750, then 666 by 500.
void FitToBox(int width, int height, int maxWidth, int maxHeight, int& fitWidth, int& fitHeight)
{
    maxWidth = BoxSide(maxWidth);
    maxHeight = BoxSide(maxHeight);
    fitWidth = width;
    fitHeight = height;
    if (width > maxWidth || height > maxHeight) {
        fitWidth = maxWidth;
        fitHeight = static_cast<int>(std::int64_t{height} * maxWidth / width);
        if (fitHeight > maxHeight) {
            fitWidth = static_cast<int>(std::int64_t{width} * maxHeight / height);
            fitHeight = maxHeight;
        }
    }
    // Rounding down can lose a thin side: 5000 by 2 in a box of 100 by 100 would come out 0 high.
    fitWidth = fitWidth < 1 ? 1 : fitWidth;
    fitHeight = fitHeight < 1 ? 1 : fitHeight;
}

} // namespace

bool RotateQuarterTurns(const Bitmap32& source, int quarters, Bitmap32& turned)
{
    // The remainder keeps the sign of its operand in C++, so 4 is added: -1, a quarter turn back,
    // becomes 3.
    quarters = ((quarters % 4) + 4) % 4;
    if (source.IsEmpty()) {
        turned.Clear();
        return false;
    }
    const bool sideways = quarters % 2 == 1;
    const int width = sideways ? source.Height() : source.Width();
    const int height = sideways ? source.Width() : source.Height();
    // Written whole before it replaces the result, which may be the source.
    Bitmap32 out;
    if (!out.CreateZeroed(width, height)) {
        turned.Clear();
        return false;
    }
    for (int y = 0; y < source.Height(); ++y) {
        const std::uint8_t* pixel = source.Row(y);
        for (int x = 0; x < source.Width(); ++x, pixel += 4) {
            // Each source pixel is sent to its place in the result. With a source 3 high, one
            // clockwise turn moves the top left pixel (0, 0) to (2, 0), the top right corner.
            int tx = x;
            int ty = y;
            if (quarters == 1) {
                tx = source.Height() - 1 - y;
                ty = x;
            } else if (quarters == 2) {
                tx = source.Width() - 1 - x;
                ty = source.Height() - 1 - y;
            } else if (quarters == 3) {
                tx = y;
                ty = source.Width() - 1 - x;
            }
            std::copy_n(pixel, 4, out.Pixel(tx, ty));
        }
    }
    out.SetHasAlpha(source.HasAlpha());
    // A sideways turn exchanges the axes, and the two resolutions go with them.
    if (sideways)
        out.SetResolution(source.ResolutionY(), source.ResolutionX());
    else
        out.SetResolution(source.ResolutionX(), source.ResolutionY());
    turned = std::move(out);
    return true;
}

bool ResizeBilinear(const Bitmap32& source, int width, int height, Bitmap32& resized)
{
    // Only ByteSize's verdict on the requested size matters; the byte count itself is not used.
    std::size_t bytes = 0;
    if (source.IsEmpty() || !Bitmap32::ByteSize(width, height, bytes)) {
        resized.Clear();
        return false;
    }
    if (width == source.Width() && height == source.Height())
        return Finish(source.Bits(), source, width, height, resized);
    return Finish(ResizeBilinear32(source.View(), width, height), source, width, height, resized);
}

bool FitWithinBox(Bitmap32& picture, int maxWidth, int maxHeight)
{
    maxWidth = BoxSide(maxWidth);
    maxHeight = BoxSide(maxHeight);
    int width = 0;
    int height = 0;
    // Worked out from the full picture, before halving can round its sides and shift the
    // proportions.
    FitToBox(picture.Width(), picture.Height(), maxWidth, maxHeight, width, height);
    // Both halves must stay above the box, so an unbounded side rules halving out. 4000 by 3000
    // for a box of 1000 by 500 is halved once, to 2000 by 1500, as another halving would bring the
    // width to 1000, no longer above it.
    while (picture.Width() / 2 > maxWidth && picture.Height() / 2 > maxHeight) {
        if (!picture.Halve())
            return false;
    }
    if (width == picture.Width() && height == picture.Height())
        return true;
    Bitmap32 resized;
    if (!ResizeBilinear(picture, width, height, resized))
        return false;
    picture = std::move(resized);
    return true;
}

bool ResizeGaussian(const Bitmap32& source, int width, int height, double radius, Bitmap32& resized)
{
    std::size_t bytes = 0;
    if (source.IsEmpty() || !Bitmap32::ByteSize(width, height, bytes)) {
        resized.Clear();
        return false;
    }
    // Has no shortcut for an equal size, unlike ResizeBilinear, so the radius still reaches the
    // filter.
    return Finish(ResizeGaussian32(source.View(), width, height, radius), source, width, height, resized);
}

bool Crop(const Bitmap32& source, int x, int y, int width, int height, Bitmap32& cropped)
{
    // Clipping cuts the rectangle and does not move it: x -10 with width 50 on a source 100 wide
    // keeps columns 0 to 39, so the result is 40 wide.
    const long left = std::max(0L, long{x});
    const long top = std::max(0L, long{y});
    const long right = std::min(long{source.Width()}, long{x} + width);
    const long bottom = std::min(long{source.Height()}, long{y} + height);
    if (source.IsEmpty() || right <= left || bottom <= top || !cropped.Create(int(right - left), int(bottom - top))) {
        cropped.Clear();
        return false;
    }
    // The result's stride sets the length copied, which limits each row to the clipped columns.
    // The result must be another bitmap than the source, since it is created before the copy.
    for (long row = top; row < bottom; ++row)
        std::copy_n(source.Pixel(int(left), int(row)), cropped.Stride(), cropped.Row(int(row - top)));
    cropped.SetHasAlpha(source.HasAlpha());
    cropped.SetResolution(source.ResolutionX(), source.ResolutionY());
    return true;
}

// The weights add up to 65536, so white stays 255, and the added 32768 is one half, which makes
// the shift round to nearest. Alpha is left alone.
void Grayscale(Bitmap32& bitmap)
{
    for (int y = 0; y < bitmap.Height(); ++y) {
        std::uint8_t* pixel = bitmap.Row(y);
        for (int x = 0; x < bitmap.Width(); ++x, pixel += 4) {
            // 0.114 B + 0.587 G + 0.299 R in fixed point.
            const auto grey = static_cast<std::uint8_t>((pixel[0] * 7471 + pixel[1] * 38470 + pixel[2] * 19595 + 32768) >> 16);
            pixel[0] = pixel[1] = pixel[2] = grey;
        }
    }
}

// The offset is cut towards zero: 50 percent adds 127. Each colour is then held within 0 to 255,
// so 200 becomes 255 and does not wrap; alpha is not changed.
void Lightness(Bitmap32& bitmap, int percent)
{
    const int offset = std::clamp(percent, -100, 100) * 255 / 100;
    for (int y = 0; y < bitmap.Height(); ++y) {
        std::uint8_t* pixel = bitmap.Row(y);
        for (int x = 0; x < bitmap.Width(); ++x, pixel += 4)
            for (int channel = 0; channel < 3; ++channel)
                pixel[channel] = static_cast<std::uint8_t>(std::clamp(pixel[channel] + offset, 0, 255));
    }
}
