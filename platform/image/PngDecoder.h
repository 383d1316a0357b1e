#pragma once

#include "platform/image/ImageDecoder.h"

// PNG over libpng (kept inside PngDecoder.cpp): every colour type and depth
// comes out as BGRA, transparency as alpha.
class PngDecoder : public ImageDecoder {
public:
    ImageType Type() const override { return ImageType::Png; }
    [[nodiscard]] bool ReadInfo(std::span<const std::uint8_t> bytes, ImageInfo& info) override;

protected:
    [[nodiscard]] bool DecodePicture(std::span<const std::uint8_t> bytes, const DecodeLimits& limits,
                                     Bitmap32& bitmap, ImageInfo& info) override;
};
