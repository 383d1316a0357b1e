#pragma once

#include "platform/image/ImageDecoder.h"

// Photoshop documents: the merged picture, 8 bits a channel, grey or RGB
// with an optional alpha channel, raw or PackBits.
class PsdDecoder : public ImageDecoder {
public:
    ImageType Type() const override { return ImageType::Psd; }
    [[nodiscard]] bool ReadInfo(std::span<const std::uint8_t> bytes, ImageInfo& info) override;

protected:
    [[nodiscard]] bool DecodePicture(std::span<const std::uint8_t> bytes, const DecodeLimits& limits,
                                     Bitmap32& bitmap, ImageInfo& info) override;
};
