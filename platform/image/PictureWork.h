#pragma once

#include <cstdint>

class DecodeWorker;
struct ImageInfo;

// What a picture's header said (ImageInfo but its EXIF bytes), as a worker
// answers it.
struct PictureHeader {
    std::int32_t type = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t hasAlpha = 0;
    std::int32_t grayscale = 0;
    std::int32_t resolutionX = 0;
    std::int32_t resolutionY = 0;

    static PictureHeader Of(const ImageInfo& info);
    // Sets the header's fields of `info`; its EXIF bytes stay.
    void To(ImageInfo& info) const;
};

// A picture's decode in a worker (WorkerKind::Picture): what goes with the
// picture's bytes, and what comes back with its pixels and EXIF bytes.
struct PictureArguments {
    std::int32_t type = 0;
    std::int32_t scaleDenominator = 1;
    std::uint64_t maxPixels = 0;
    std::int32_t fitWidth = 0;
    std::int32_t fitHeight = 0;
};

struct PictureAnswer {
    // The picture: its pixels first in the data, then the EXIF bytes.
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t hasAlpha = 0;
    std::int32_t resolutionX = 0;
    std::int32_t resolutionY = 0;
    // What the header said, also of a picture then refused.
    PictureHeader header;
    std::uint64_t exifBytes = 0;
};

// The most EXIF bytes an answer may carry: a JPEG segment holds under 64 KiB.
inline constexpr std::uint64_t kMaxPictureExif = 1u << 20;

// Registers the picture decodes on a worker.
void ServePictures(DecodeWorker& worker);
