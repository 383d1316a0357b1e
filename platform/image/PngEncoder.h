#pragma once

#include "platform/image/Bitmap32.h"
#include "platform/image/MallocBytes.h"

#include <cstddef>

// Encodes 32-bit bitmaps as PNG (with alpha when the bitmap has it) into a
// malloc block.
class PngEncoder {
public:
    [[nodiscard]] MallocBytes Encode(const Bitmap32& bitmap, std::size_t& size) const;
};
