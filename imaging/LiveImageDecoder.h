#pragma once

#include <memory>
#include <string>

class CLiveImageObject;

// Turns encoded pictures into image objects.
class CLiveImageDecoder {
public:
    // The transformation text that names no watermark.
    static constexpr const char* kNoTransformation = "00000000000000000000000000000000";

    // Decodes the picture file (JPEG so far), reduces it to fit in
    // maxWidth by maxHeight with its aspect kept (-1 or 0 for either leaves
    // that side unbounded; never enlarged), turns it clockwise by rotation
    // (0, 90, 180 or 270 degrees, others taken modulo 360 and then to the
    // quarter turn below) and encodes it as JPEG at the quality. The fit is
    // of the turned picture. Null for a file that cannot be read or decoded,
    // and for a transformation other than none (kNoTransformation or empty):
    // watermarks are not drawn yet, and a picture without its watermark
    // must not pass for one with it. Flags and extra select nothing yet.
    [[nodiscard]] std::unique_ptr<CLiveImageObject> DecodeToJpeg(const std::string& path,
                                                                 const std::string& transformation, int maxWidth,
                                                                 int maxHeight, int flags, int quality,
                                                                 int rotation, int extra) const;
    // A new image object that takes over the malloc block of JPEG bytes,
    // with its width and height read from the JPEG header; the pixels are
    // not decoded. Null when the header cannot be read; the block is freed.
    [[nodiscard]] std::unique_ptr<CLiveImageObject> WrapJpeg(void* bytes, int length) const;
    // The width and height of the JPEG file at the path, from the frame
    // header within its first MiB; false when there is none to read.
    [[nodiscard]] bool ProbeJpegFile(const std::string& path, int& width, int& height) const;
};
