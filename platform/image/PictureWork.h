#pragma once

#include <cstdint>

class DecodeWorker;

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
    // What the header said (ImageInfo), also of a picture then refused.
    std::int32_t infoType = 0;
    std::int32_t infoWidth = 0;
    std::int32_t infoHeight = 0;
    std::int32_t infoHasAlpha = 0;
    std::int32_t infoGrayscale = 0;
    std::int32_t infoResolutionX = 0;
    std::int32_t infoResolutionY = 0;
    std::uint64_t exifBytes = 0;
};

// The most EXIF bytes an answer may carry: a JPEG segment holds under 64 KiB.
inline constexpr std::uint64_t kMaxPictureExif = 1u << 20;

// Registers the picture decodes on a worker.
void ServePictures(DecodeWorker& worker);
