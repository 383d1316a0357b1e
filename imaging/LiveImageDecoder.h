#pragma once

#include <memory>

class CLiveImageObject;

// Turns encoded pictures into image objects.
class CLiveImageDecoder {
public:
    // A new image object that takes over the malloc block of JPEG bytes,
    // with its width and height read from the JPEG header; the pixels are
    // not decoded. Null when the header cannot be read; the block is freed.
    [[nodiscard]] std::unique_ptr<CLiveImageObject> WrapJpeg(void* bytes, int length) const;
};
