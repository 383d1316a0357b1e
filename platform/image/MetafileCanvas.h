#pragma once

#include "platform/image/ImageDecoder.h"

#include <cstdint>
#include <span>

// What the metafile and PICT readers draw: these files are drawings, and of
// their records only the pictures they embed are drawn, onto a white canvas
// the size of the drawing's frame. A drawing has no size of its own in
// pixels, and its frame is a number in a header: a frame larger than
// kMaxSide on a side is drawn scaled down to that, so that a drawing costs
// at most a canvas of that size whatever its header claims. Each picture
// drawn costs a resample of the part that shows; a drawing whose pictures
// cover more than kMaxDrawnCanvases canvases (a few bytes a record, each
// stretched over the whole) is refused.
class MetafileCanvas {
public:
    static constexpr int kMaxSide = 2048;
    static constexpr std::uint64_t kMaxDrawnCanvases = 4;

    // The size a frame of frameWidth by frameHeight pixels is drawn at.
    static void CanvasSize(int frameWidth, int frameHeight, int& width, int& height);

    [[nodiscard]] bool Create(int frameWidth, int frameHeight, const DecodeLimits& limits);
    // Decodes the embedded bitmap and draws it scaled into the rectangle of
    // the frame (clipped to it); false when it does not decode.
    [[nodiscard]] bool DrawDib(std::span<const std::uint8_t> dib, int x, int y, int width, int height);
    // Draws a picture scaled into the rectangle of the frame, clipped to it.
    [[nodiscard]] bool DrawBitmap(const Bitmap32& picture, int x, int y, int width, int height);
    Bitmap32& Bitmap() { return m_bitmap; }

private:
    Bitmap32 m_bitmap;
    DecodeLimits m_limits;
    // Canvas pixels per frame pixel.
    double m_scale = 1.0;
    // Canvas pixels drawn so far, overlaps counted again.
    std::uint64_t m_drawn = 0;
};
