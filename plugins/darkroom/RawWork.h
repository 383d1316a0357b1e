#pragma once

#include "plugins/darkroom/RawDecoder.h"

#include <cstddef>
#include <cstdint>
#include <functional>

// RAW files are identified and decoded in the program's decode workers
// (WorkerKind::Raw), each held by the kernel to what the file may cost:
// LibRaw parses and unpacks outside bytes its own way, and only a worker's
// limits see everything it does. Where the program has no workers (a tool,
// a test) both run here, as IdentifyRaw and RunRawDecoder.

// What a job asks of the worker.
struct RawArguments {
    enum Task : std::uint32_t { kIdentify = 1, kDecode = 2 };
    std::uint32_t task = kIdentify;
    // For a decode: RunRawDecoder's flags and the size of the pixels.
    std::uint32_t flags = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// CPU seconds a decode of a file of `fileBytes` may take: a second, and a
// second more for every 2 MiB, since demosaicing costs more for each byte
// than decoding a JPEG does. Sanitized builds run several times slower.
[[nodiscard]] std::uint32_t RawCpuSeconds(std::uint64_t fileBytes);

// Identifies as IdentifyRaw does; false also where the worker failed.
[[nodiscard]] bool IdentifyRawFile(const std::uint8_t* data, std::size_t size, RawSizes& sizes);

// Decodes as RunRawDecoder does, within the file's memory allowance and CPU
// seconds: the width x height 4-byte pixels at the start of what `allocate`
// gives. False also where the worker died or ran past a limit.
[[nodiscard]] bool DecodeRawFile(const std::uint8_t* data, std::size_t size, unsigned flags,
                                 const std::function<std::uint8_t*(std::size_t bytes)>& allocate,
                                 std::uint32_t width, std::uint32_t height);
