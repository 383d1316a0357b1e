#pragma once

#include "platform/image/ImageDecoder.h"

#include <cstdint>
#include <span>

// What the metafile and PICT readers draw: these files are drawings, and of
// their records only the pictures they embed are drawn, onto a white canvas
// the size of the drawing's frame.
class MetafileCanvas {
public:
    [[nodiscard]] bool Create(int width, int height, const DecodeLimits& limits);
    // Decodes the embedded bitmap and draws it scaled into the rectangle
    // (clipped to the canvas); false when it does not decode.
    [[nodiscard]] bool DrawDib(std::span<const std::uint8_t> dib, int x, int y, int width, int height);
    // Draws a picture scaled into the rectangle, clipped to the canvas.
    [[nodiscard]] bool DrawBitmap(const Bitmap32& picture, int x, int y, int width, int height);
    Bitmap32& Bitmap() { return m_bitmap; }

private:
    Bitmap32 m_bitmap;
    DecodeLimits m_limits;
};
