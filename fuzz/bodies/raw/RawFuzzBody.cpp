/*
 * Plays the host's part towards the RAW decoder: it identifies the input, computes the geometry,
 * picks the half size where possible and decodes into a buffer handed out through a callback.
 * Input refused on the way passes with an empty text; only a successful decode with a missing,
 * short or unfilled buffer is a fault.
 */
#include "fuzz/bodies/raw/RawFuzzBody.h"

#include "plugins/darkroom/RawDecoder.h"

#include <cstdlib>
#include <memory>

namespace {

// The host's pixel cap: 2^28 pixels.
constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 28;

struct Free {
    void operator()(std::uint8_t* block) const { std::free(block); }
};

} // namespace

std::string FuzzRawDecoder(const std::uint8_t* data, std::size_t size)
{
    RawSizes sizes;
    RawGeometry geometry;
    if (!IdentifyRaw(data, size, sizes) || !ComputeRawGeometry(sizes, geometry))
        return {};
    const bool half = geometry.halfPossible;
    const std::uint32_t width = half ? geometry.halfWidth : geometry.fullWidth;
    const std::uint32_t height = half ? geometry.halfHeight : geometry.fullHeight;
    // The product is taken in 64 bits: 65536 by 65536 would wrap to 0 in 32 bits and pass the cap.
    if (width == 0 || height == 0 || std::uint64_t{width} * height > kMaxPixels)
        return {};
    std::unique_ptr<std::uint8_t, Free> output;
    std::size_t asked = 0;
    const auto allocate = [&](std::size_t bytes) -> std::uint8_t* {
        // As the plug-in's host, whose blocks start zeroed.
        output.reset(static_cast<std::uint8_t*>(std::calloc(bytes, 1)));
        asked = bytes;
        return output.get();
    };
    if (!RunRawDecoder(data, size, half ? kRawHalf : 0u, allocate, width, height))
        return {};
    if (!output || asked < std::size_t{width} * height * 4)
        return "a decode succeeded without a buffer for its pixels";
    // The fourth byte of a pixel tells whether it was written: calloc left it 0, a finished pixel
    // has 0xFF there.
    for (std::size_t pixel = 0; pixel < std::size_t{width} * height; ++pixel) {
        if (output.get()[pixel * 4 + 3] != 0xFF)
            return "a decode left pixel " + std::to_string(pixel) + " unwritten";
    }
    return {};
}
