#pragma once

#include "platform/image/ByteReader.h"

#include <cstdint>
#include <span>

// Expands PackBits (the run-length coding of PSD, TIFF and IFF's ByteRun1)
// from the reader into out until out is full; false when the data ends first.
[[nodiscard]] bool UnpackBits(ByteReader& in, std::span<std::uint8_t> out);
