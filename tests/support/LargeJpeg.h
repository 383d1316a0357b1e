#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace tulk::test {

// A large baseline JPEG written in milliseconds: one strip of 16 rows of a
// photo-like pattern (a gradient under fine noise) is encoded once, with a
// restart marker after every row of blocks, and its coded row repeated to
// the full height. As many bytes a pixel as a camera's photo of fine detail
// (about 1.4 bits), so its length is what a genuine picture of the size
// has. The height is a multiple of 16.
std::vector<std::uint8_t> MakeLargeJpeg(int width, int height);
void WriteLargeJpeg(const std::filesystem::path& path, int width, int height);

} // namespace tulk::test
