#pragma once

#include "platform/image/ImageDecoder.h"

// SGI pictures: 8 bits a channel, one to four channels, verbatim or
// run-length encoded.
class SgiDecoder : public ImageDecoder {
public:
    ImageType Type() const override { return ImageType::Sgi; }
    [[nodiscard]] bool ReadInfo(std::span<const std::uint8_t> bytes, ImageInfo& info) override;

protected:
    [[nodiscard]] bool DecodePicture(std::span<const std::uint8_t> bytes, const DecodeLimits& limits,
                                     Bitmap32& bitmap, ImageInfo& info) override;
};
