#pragma once

#include <cstdint>
#include <filesystem>

namespace tulk::test {

// Writes a small camera RAW file of our own: an uncompressed 16-bit DNG with
// an RGGB colour-filter pattern over a smooth gradient, a colour matrix and
// an as-shot white balance, as a camera would write it. False on failure.
[[nodiscard]] bool WriteSyntheticDng(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height);

} // namespace tulk::test
