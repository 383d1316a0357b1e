#pragma once

#include "plugins/darkroom/RawDecoder.h"

#include <cstddef>
#include <cstdint>
#include <functional>

// What a RAW job asks of a decode worker (WorkerKind::Raw).
struct RawArguments {
    enum Task : std::uint32_t { kIdentify = 1, kDecode = 2 };
    std::uint32_t task = kIdentify;
    // For a decode: RunRawDecoder's flags and the size of the pixels.
    std::uint32_t flags = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The work on one RAW file: identified and decoded in the program's decode
// workers, each held by the kernel to what the file may cost (LibRaw parses
// and unpacks outside bytes its own way, and only a worker's limits see all
// it does); where the program has no workers (a tool, a test), here, as
// IdentifyRaw and RunRawDecoder. The file's bytes go to the workers once, in
// a memory file that every job on them shares: an identification reads only
// the pages it needs of it.
class RawWork {
public:
    // `data` is only read, and must outlive the object.
    RawWork(const std::uint8_t* data, std::size_t size);
    ~RawWork();
    RawWork(const RawWork&) = delete;
    RawWork& operator=(const RawWork&) = delete;

    // As IdentifyRaw; false also where the worker failed.
    [[nodiscard]] bool Identify(RawSizes& sizes);
    // As RunRawDecoder, within the file's memory allowance and CPU seconds:
    // the width x height 4-byte pixels at the start of what `allocate`
    // gives. False also where the worker died or ran past a limit.
    [[nodiscard]] bool Decode(unsigned flags, const std::function<std::uint8_t*(std::size_t bytes)>& allocate,
                              std::uint32_t width, std::uint32_t height);

    // CPU seconds a decode of a file of `fileBytes` may take: a second, and a
    // second more for every 2 MiB, since demosaicing costs more for each byte
    // than decoding a JPEG does. Sanitized builds run several times slower.
    static std::uint32_t CpuSeconds(std::uint64_t fileBytes);

private:
    // The memory file of the bytes, made for the first job; -1 when none
    // could be made.
    int File();

    const std::uint8_t* m_data;
    std::size_t m_size;
    int m_file = -1;
};
