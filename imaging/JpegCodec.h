#pragma once

#include "core/GaussianResize.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// JPEG reading and writing over the system's JPEG library, which stays
// inside JpegCodec.cpp. Its errors never end the process: a call that meets
// one answers failure.

// A picture in memory: tightly packed rows of B, G, R and an unused byte, the
// layout of Bitmap32View.
struct Raster32 {
    std::vector<std::uint8_t> bits;
    int width = 0;
    int height = 0;

    Bitmap32View View() const;
    // The index in bits of the pixel's first byte.
    std::size_t Offset(int x, int y) const
    {
        return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    }
};

struct PictureSize {
    int width = 0;
    int height = 0;
};

// The size of a width by height picture reduced to fit in maxWidth by
// maxHeight with its aspect kept, never enlarged and never below 1 by 1. A
// bound of 0 or less does not limit.
PictureSize FitWithin(int width, int height, int maxWidth, int maxHeight);

// The largest DCT reduction (8, 4, 2 or 1) at which a width by height JPEG
// still decodes to at least wanted.width by wanted.height pixels.
int ChooseScaleDenominator(int width, int height, PictureSize wanted);

// Decodes the JPEG file at the path at the largest DCT reduction that still
// covers the picture's fit in maxWidth by maxHeight (FitWithin), and tells
// that fit; the raster is then at least that large. False for a file that
// cannot be read or holds no sound JPEG.
[[nodiscard]] bool DecodeJpegFile(const std::string& path, int maxWidth, int maxHeight, Raster32& raster,
                                  PictureSize& fitted);

// A block from malloc.
struct FreeDeleter {
    void operator()(void* block) const { std::free(block); }
};
using MallocBytes = std::unique_ptr<std::uint8_t, FreeDeleter>;

// Encodes the raster as a baseline JPEG at the quality (1 to 100; others are
// brought into that range). Null, with size 0, when it could not be encoded.
[[nodiscard]] MallocBytes EncodeJpeg(const Raster32& raster, int quality, std::size_t& size);
