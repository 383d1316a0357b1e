#pragma once

#include "platform/image/ImageDecoder.h"

// Portable grey and pixel maps (P2, P3, P5, P6), 8 or 16 bits a sample.
class PnmDecoder : public ImageDecoder {
public:
    ImageType Type() const override { return ImageType::Ppm; }
    [[nodiscard]] bool ReadInfo(std::span<const std::uint8_t> bytes, ImageInfo& info) override;

protected:
    [[nodiscard]] bool DecodePicture(std::span<const std::uint8_t> bytes, const DecodeLimits& limits,
                                     Bitmap32& bitmap, ImageInfo& info) override;
};
