#pragma once

#include "platform/image/ImageDecoder.h"

// Targa: colour-mapped, true-colour and grey pictures, plain or run-length
// encoded, 8, 15, 16, 24 or 32 bits, either origin.
class TgaDecoder : public ImageDecoder {
public:
    ImageType Type() const override { return ImageType::Tga; }
    [[nodiscard]] bool ReadInfo(std::span<const std::uint8_t> bytes, ImageInfo& info) override;

protected:
    [[nodiscard]] bool DecodePicture(std::span<const std::uint8_t> bytes, const DecodeLimits& limits,
                                     Bitmap32& bitmap, ImageInfo& info) override;
};
