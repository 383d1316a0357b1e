#pragma once

#include "platform/image/ImageDecoder.h"

// Enhanced metafiles: the size of the header's bounds, and the bitmaps the
// drawing embeds (stretched DIB records) drawn into it.
class EmfDecoder : public ImageDecoder {
public:
    ImageType Type() const override { return ImageType::Emf; }
    [[nodiscard]] bool ReadInfo(std::span<const std::uint8_t> bytes, ImageInfo& info) override;

protected:
    [[nodiscard]] bool DecodePicture(std::span<const std::uint8_t> bytes, const DecodeLimits& limits,
                                     Bitmap32& bitmap, ImageInfo& info) override;
};
