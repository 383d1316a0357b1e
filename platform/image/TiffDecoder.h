#pragma once

#include "platform/image/ImageDecoder.h"

// TIFF over libtiff (kept inside TiffDecoder.cpp): the first page, in any
// photometric interpretation libtiff can turn into RGBA.
class TiffDecoder : public ImageDecoder {
public:
    ImageType Type() const override { return ImageType::Tiff; }
    [[nodiscard]] bool ReadInfo(std::span<const std::uint8_t> bytes, ImageInfo& info) override;

protected:
    [[nodiscard]] bool DecodePicture(std::span<const std::uint8_t> bytes, const DecodeLimits& limits,
                                     Bitmap32& bitmap, ImageInfo& info) override;
};
