#pragma once

#include <string>
#include <vector>

namespace tulk::test {

// The bytes of an uncompressed 24-bit BMP picture of the size, all grey.
std::vector<char> BmpBytes(int width, int height);
// Writes them to the path; false when the file could not be written.
bool WriteBmp(const std::string& path, int width, int height);

} // namespace tulk::test
