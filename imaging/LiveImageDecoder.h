#pragma once

#include <memory>
#include <string>

class CLiveImageObject;

// Turns encoded pictures into image objects.
class CLiveImageDecoder {
public:
    // A new image object that takes over the malloc block of JPEG bytes,
    // with its width and height read from the JPEG header; the pixels are
    // not decoded. Null when the header cannot be read; the block is freed.
    [[nodiscard]] std::unique_ptr<CLiveImageObject> WrapJpeg(void* bytes, int length) const;
    // The width and height of the JPEG file at the path, from the frame
    // header within its first MiB; false when there is none to read.
    [[nodiscard]] bool ProbeJpegFile(const std::string& path, int& width, int& height) const;
};
