#pragma once

#include "platform/image/Bitmap32.h"
#include "platform/image/MallocBytes.h"

#include <cstddef>

// Encodes 32-bit bitmaps as PNG (with alpha when the bitmap has it) into a
// malloc block.
class PngEncoder {
public:
    // zlib's levels: 0 stores the pixels uncompressed (fast to write and read
    // back), 9 packs hardest; kDefaultLevel leaves the choice to libpng.
    static constexpr int kDefaultLevel = -1;

    [[nodiscard]] MallocBytes Encode(const Bitmap32& bitmap, std::size_t& size,
                                     int compressionLevel = kDefaultLevel) const;
};
