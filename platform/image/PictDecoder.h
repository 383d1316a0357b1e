#pragma once

#include "platform/image/ImageDecoder.h"

// Macintosh PICT version 2 (with or without the 512-byte file header): the
// frame's size, and the pixel maps the drawing holds (indexed PackBitsRect,
// direct 32-bit DirectBitsRect, plain or packed) drawn into it. Drawing
// opcodes are passed over.
class PictDecoder : public ImageDecoder {
public:
    ImageType Type() const override { return ImageType::Pict; }
    [[nodiscard]] bool ReadInfo(std::span<const std::uint8_t> bytes, ImageInfo& info) override;

protected:
    [[nodiscard]] bool DecodePicture(std::span<const std::uint8_t> bytes, const DecodeLimits& limits,
                                     Bitmap32& bitmap, ImageInfo& info) override;
};
