#pragma once

#include "adbanner/banner/MallocPtr.h"

#include <cstddef>
#include <cstdint>

// Pictures with more pixels than this are refused: a downloaded banner must
// not make the host allocate without bound.
inline constexpr std::uint64_t kMaxBannerPixels = 4096ull * 4096ull;

// Decodes the JPEG file in `bytes` into rows of blue-green-red pixels from
// the top down, each row width * 3 bytes without padding; grayscale
// pictures come out as gray pixels of three bytes. Null when libjpeg refuses
// the bytes, the colours do not convert (CMYK), the picture has more than
// kMaxBannerPixels pixels, or the bytes end before its last row. Where the
// program that loaded the library has made a decode worker pool current
// (DecodeWorkerPool::Current), the rows are decoded in one of its workers,
// and a worker that dies or overruns its limits answers null too.
MallocPtr<unsigned char> decodeJpegFromMemory(const unsigned char* bytes, std::size_t length, std::size_t& byteCount,
                                              std::int32_t& width, std::int32_t& height);
