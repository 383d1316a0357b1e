#pragma once

#include "platform/image/ImageDecoder.h"

// Windows metafiles, with or without the placeable header: the frame's size
// at 96 dots per inch (or the window extent), and the bitmaps the drawing
// embeds (stretched DIB records) drawn into it.
class WmfDecoder : public ImageDecoder {
public:
    ImageType Type() const override { return ImageType::Wmf; }
    [[nodiscard]] bool ReadInfo(std::span<const std::uint8_t> bytes, ImageInfo& info) override;

protected:
    [[nodiscard]] bool DecodePicture(std::span<const std::uint8_t> bytes, const DecodeLimits& limits,
                                     Bitmap32& bitmap, ImageInfo& info) override;
};
