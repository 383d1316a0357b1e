#pragma once

#include <cstdint>

// The kinds of work the decode workers serve, one number each: a request
// names its kind, and the worker program runs what it registered for it.
enum class WorkerKind : std::uint32_t {
    Picture = 1,
    JpegStream = 2,
    PictureInfo = 3,
    Raw = 4,
    MediaProbe = 5,
    MovieFrame = 6,
};
