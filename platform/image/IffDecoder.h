#pragma once

#include "platform/image/ImageDecoder.h"

// IFF pictures: ILBM bit planes (1 to 8 planes with a colour map, or 24
// planes of true colour) and chunky PBM, plain or ByteRun1.
class IffDecoder : public ImageDecoder {
public:
    ImageType Type() const override { return ImageType::Iff; }
    [[nodiscard]] bool ReadInfo(std::span<const std::uint8_t> bytes, ImageInfo& info) override;

protected:
    [[nodiscard]] bool DecodePicture(std::span<const std::uint8_t> bytes, const DecodeLimits& limits,
                                     Bitmap32& bitmap, ImageInfo& info) override;
};
