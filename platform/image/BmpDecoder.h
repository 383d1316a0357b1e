#pragma once

#include "platform/image/ImageDecoder.h"

#include <span>
#include <vector>

// Windows bitmaps, read by our own code: 1, 4, 8, 16, 24 and 32 bits per
// pixel, uncompressed or with bit-field masks, bottom-up or top-down, with
// the OS/2 core header too.
class BmpDecoder : public ImageDecoder {
public:
    ImageType Type() const override { return ImageType::Bmp; }
    [[nodiscard]] bool ReadInfo(std::span<const std::uint8_t> bytes, ImageInfo& info) override;

protected:
    [[nodiscard]] bool DecodePicture(std::span<const std::uint8_t> bytes, const DecodeLimits& limits,
                                     Bitmap32& bitmap, ImageInfo& info) override;
};

// A device-independent bitmap as metafiles embed it (its info header,
// colour table and bits, no file header) made into BMP file bytes; false
// when the header is no DIB header.
[[nodiscard]] bool WrapDibAsBmp(std::span<const std::uint8_t> dib, std::vector<std::uint8_t>& bmp);
