#pragma once

#include <memory>
#include <string>

class Bitmap32;
class CLiveImageObject;

// Turns picture files into image objects: the one road from a file on disk
// to a JPEG variant in memory.
class CLiveImageDecoder {
public:
    // The transformation text that names no watermark.
    static constexpr const char* kNoTransformation = "00000000000000000000000000000000";

    // Decodes the picture file (UTF-8 path; JPEG, PNG, TIFF, BMP and the
    // other formats of the image layer) fitted into maxWidth by maxHeight
    // (-1 for both keeps the full size; never enlarged), turns it clockwise
    // (90 a quarter turn, 180 a half, any other non-zero value three
    // quarters), lays over it the watermark the transformation names (none
    // for a GUID that names no watermark) and encodes it as progressive JPEG
    // at the quality. The object's width and height are those after
    // turning. Null for a file that cannot be read or decoded, or one beyond
    // the pixel cap. bitsPerPixel and progress select nothing.
    [[nodiscard]] std::unique_ptr<CLiveImageObject> DecodeToJpeg(const std::string& path,
                                                                 const std::string& transformation, int maxWidth,
                                                                 int maxHeight, int bitsPerPixel, int quality,
                                                                 int rotation, int progress) const;
    // A new image object that takes over the malloc block of JPEG bytes,
    // with its width and height read from the JPEG header; the pixels are
    // not decoded. Null when the header cannot be read; the block is freed.
    [[nodiscard]] std::unique_ptr<CLiveImageObject> WrapJpeg(void* bytes, int length) const;
    // As WrapJpeg for a picture pulled from another member as the answer to
    // a request for maxWidth by maxHeight: also null (the block freed) when
    // the picture is more than twice as large as asked, whatever its bytes.
    [[nodiscard]] std::unique_ptr<CLiveImageObject> WrapPulledJpeg(void* bytes, int length, int maxWidth,
                                                                   int maxHeight) const;
    // The full-size picture of a file as a 32-bit bitmap; null when it
    // cannot be decoded.
    [[nodiscard]] std::unique_ptr<Bitmap32> DecodeFileToBitmap(const std::string& path, int& width, int& height) const;
    // The width and height of the picture file at the path from its header;
    // false when there is none to read.
    [[nodiscard]] bool ProbeImageFile(const std::string& path, int& width, int& height) const;
};
