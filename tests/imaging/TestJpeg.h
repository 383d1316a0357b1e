#pragma once

#include <cstddef>
#include <filesystem>

namespace tulk::test {

// Writes a width by height JPEG whose left half is red and right half blue.
void WriteTestJpeg(const std::filesystem::path& path, int width, int height);

// The same picture as an Adobe CMYK JPEG (inks stored inverted).
void WriteCmykTestJpeg(const std::filesystem::path& path, int width, int height);

// The first luminance quantiser of a JPEG's tables (5 at quality 85, 10 at
// the library's quality 70), or -1 when it has none.
int FirstLuminanceQuantiser(const void* bytes, std::size_t size);

} // namespace tulk::test
