#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A 32-bit picture in memory: rows of B, G, R, A bytes, `stride` bytes from
// one row to the next.
struct Bitmap32View {
    const std::uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;
};

// Resamples a 32-bit picture to width x height with a Gaussian filter of the
// given radius (in destination pixels when enlarging, source pixels scaled up
// when reducing, so that reductions average rather than skip). The result is
// tightly packed B, G, R, A rows with alpha 255; empty for an empty source or size.
std::vector<std::uint8_t> ResizeGaussian32(const Bitmap32View& source, int width, int height, double radius);

// A rectangle of a resampled picture, in its pixels.
struct ResampleWindow {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// Resamples a 32-bit picture to width x height with a triangle (bilinear)
// filter, widened when reducing so that every source pixel counts; alpha is
// resampled like the colours. Empty for an empty source or size.
std::vector<std::uint8_t> ResizeBilinear32(const Bitmap32View& source, int width, int height);
// Only the window of that resize, computed alone: a picture drawn far larger
// than what shows of it costs what shows. Empty when the window is empty or
// reaches outside width x height.
std::vector<std::uint8_t> ResizeBilinear32(const Bitmap32View& source, int width, int height,
                                           const ResampleWindow& window);
