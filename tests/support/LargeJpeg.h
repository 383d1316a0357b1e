#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace tulk::test {

// A large JPEG of a photo-like pattern (a gradient under fine noise, 16
// rows repeated) with as many bits a pixel as a camera's photo of fine
// detail (about 1.3), so that its length is what a genuine picture of the
// size has. Baseline, it is written in milliseconds: one strip is encoded
// with a restart marker after every row of blocks and its coded row
// repeated to the full height. Progressive, the library encodes it whole.
// The height is a multiple of 16.
std::vector<std::uint8_t> MakeLargeJpeg(int width, int height, bool progressive = false);
void WriteLargeJpeg(const std::filesystem::path& path, int width, int height, bool progressive = false);

} // namespace tulk::test
