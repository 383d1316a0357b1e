#pragma once

#include "platform/dshow/Interfaces.h"

#include <cstdint>

class DecodeWorker;

namespace platform {

// The media detector's work in a decode worker, on the file itself: a probe
// (WorkerKind::MediaProbe) answers the file's MediaFacts and, where asked,
// its embedded picture's pixels in the data; a frame grab
// (WorkerKind::MovieFrame) answers how many frames it took, their DIBs one
// after another in the data.
struct MediaProbeArguments {
    CLSID source{};
    std::int32_t withCover = 0;
};

struct MovieFrameArguments {
    CLSID source{};
    double first = 0;
    double step = 0;
    std::uint32_t count = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

struct MovieFrameAnswer {
    HRESULT result = E_FAIL;
    std::uint32_t frames = 0;
};

// Registers the probes and frame grabs on a worker.
void ServeMedia(DecodeWorker& worker);

} // namespace platform
