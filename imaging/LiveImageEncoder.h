#pragma once

#include "platform/image/Bitmap32.h"
#include "platform/image/MallocBytes.h"

#include <cstddef>

// Encodes bitmaps already in memory (album covers, crops, pictures sent in
// chat) as JPEG blocks from malloc, owned by the caller; null (length 0)
// for an empty bitmap or a failed encoding.
class CLiveImageEncoder {
public:
    // Progressive, optimised JPEG at the quality.
    [[nodiscard]] MallocBytes EncodeJpeg(const Bitmap32& bitmap, std::size_t& length, int quality) const;
    // Plain baseline JPEG with optimised coding.
    [[nodiscard]] MallocBytes EncodeBaselineJpeg(const Bitmap32& bitmap, std::size_t& length, int quality) const;
};
