#pragma once

#include "platform/image/Bitmap32.h"
#include "platform/image/ImageType.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// What a picture's header says, read without decoding a pixel.
struct ImageInfo {
    ImageType type = ImageType::Unknown;
    int width = 0;
    int height = 0;
    bool hasAlpha = false;
    bool grayscale = false;
    int resolutionX = 0; // dots per inch, 0 when unknown
    int resolutionY = 0;
    // The EXIF block of a JPEG (its APP1 payload, "Exif" header included); empty otherwise.
    std::vector<std::uint8_t> exif;
};

// Bounds of one decode, checked against the header before any pixel memory
// is allocated: a picture beyond them is refused, never decoded.
struct DecodeLimits {
    std::uint64_t maxPixels = Bitmap32::kMaxPixels;
    // 1, 2, 4 or 8: formats that can (JPEG) decode reduced by that much.
    int scaleDenominator = 1;
    // A box the decoded picture is then brought within (FitWithinBox), so
    // that a road showing it smaller never holds the whole picture outside
    // the decode; 0 leaves that side unbounded.
    int fitWidth = 0;
    int fitHeight = 0;
};

// One picture format's reader. Decoders never throw and never read past the
// bytes they are given; every fault answers false.
class ImageDecoder {
public:
    virtual ~ImageDecoder() = default;
    // The type whose decoder this is, so that a decode worker makes the same.
    virtual ImageType Type() const = 0;
    [[nodiscard]] virtual bool ReadInfo(std::span<const std::uint8_t> bytes, ImageInfo& info) = 0;
    // Decodes in a decode worker of the current DecodeWorkerPool, where one
    // is current, so that a file no reader foresaw costs at most a worker;
    // else as DecodeHere. `file`, where not -1, is an open file whose start
    // the bytes are, which the worker then reads itself.
    [[nodiscard]] bool Decode(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, Bitmap32& bitmap,
                              ImageInfo& info, int file = -1);
    // Decodes in this process, within a budget of its own
    // (platform::DecodeBudget) of what the bytes justify (PictureBudget),
    // which is part of the caller's where the call is part of a larger
    // decode: whatever the header claims, the decode never holds more memory
    // at once than the tighter of the two, and fails where it would. What a
    // decode worker runs.
    [[nodiscard]] bool DecodeHere(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, Bitmap32& bitmap,
                                  ImageInfo& info);

protected:
    [[nodiscard]] virtual bool DecodePicture(std::span<const std::uint8_t> bytes, const DecodeLimits& limits,
                                             Bitmap32& bitmap, ImageInfo& info) = 0;
};

// The decoder of a type, which answers false where a reader would throw;
// null for types the image layer does not read.
std::unique_ptr<ImageDecoder> MakeImageDecoder(ImageType type);
// Sniffs the bytes and decodes them with the matching decoder.
[[nodiscard]] bool DecodeImage(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, Bitmap32& bitmap,
                               ImageInfo& info);
// Sniffs the bytes and reads their header; in a decode worker of the
// current pool where the type's reader needs one (HeaderReadNeedsWorker).
[[nodiscard]] bool ReadImageInfo(std::span<const std::uint8_t> bytes, ImageInfo& info);
