#pragma once

#include "platform/image/ImageDecoder.h"

#include <cstddef>
#include <cstdint>

// JPEG over the system's JPEG library, which stays inside JpegDecoder.cpp:
// decodes at 1/2, 1/4 or 1/8 in the DCT when asked, turns CMYK (Adobe's
// inverted inks too) into RGB and keeps the EXIF block.
class JpegDecoder : public ImageDecoder {
public:
    ImageType Type() const override { return ImageType::Jpeg; }
    [[nodiscard]] bool ReadInfo(std::span<const std::uint8_t> bytes, ImageInfo& info) override;

protected:
    [[nodiscard]] bool DecodePicture(std::span<const std::uint8_t> bytes, const DecodeLimits& limits,
                                     Bitmap32& bitmap, ImageInfo& info) override;
};

// The width and height in a JPEG's start-of-frame segment, read by walking
// the markers as the JPEG library does (no tables needed, nothing decoded):
// whenever the library reads the header, this reads the same size. False
// when the bytes end before a frame, hold one the library cannot decode, or
// are no JPEG.
[[nodiscard]] bool ReadJpegFrameSize(const std::uint8_t* bytes, std::size_t length, int& width, int& height);
