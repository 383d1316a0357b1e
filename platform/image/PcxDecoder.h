#pragma once

#include "platform/image/ImageDecoder.h"

// ZSoft PCX: 1-bit and 4-plane 16-colour, 8-bit with its 256-colour palette,
// and 24-bit (three planes) or 32-bit (four planes) true colour.
class PcxDecoder : public ImageDecoder {
public:
    ImageType Type() const override { return ImageType::Pcx; }
    [[nodiscard]] bool ReadInfo(std::span<const std::uint8_t> bytes, ImageInfo& info) override;

protected:
    [[nodiscard]] bool DecodePicture(std::span<const std::uint8_t> bytes, const DecodeLimits& limits,
                                     Bitmap32& bitmap, ImageInfo& info) override;
};
