/*
 * Builds a bitmap in memory, 54 bytes of headers and then the rows, and writes it to a file.
 */
#include "tests/support/BmpFile.h"

#include <cstdint>
#include <fstream>

namespace tulk::test {

std::vector<char> BmpBytes(int width, int height)
{
    // A width of 5 needs 15 bytes, and (15 + 3) / 4 * 4 makes 16.
    const int row = (width * 3 + 3) / 4 * 4; // rows are padded to four bytes
    const int size = 54 + row * height;
    std::vector<char> bytes(static_cast<std::size_t>(size), '\x80');
    const auto put32 = [&](int at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[static_cast<std::size_t>(at + i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, static_cast<std::uint32_t>(size));
    // The zero fields have to be written too, because the buffer starts out filled with 0x80.
    put32(6, 0);
    put32(10, 54);  // where the pixels start
    put32(14, 40);  // the information header's size
    put32(18, static_cast<std::uint32_t>(width));
    put32(22, static_cast<std::uint32_t>(height));
    // Two 16-bit fields in one write: the planes in the low half, the bits in the high half.
    put32(26, 1 | (24 << 16)); // one plane, 24 bits
    put32(30, 0);              // uncompressed
    put32(34, static_cast<std::uint32_t>(row * height));
    put32(38, 2835);
    put32(42, 2835);
    put32(46, 0);
    put32(50, 0);
    return bytes;
}

bool WriteBmp(const std::string& path, int width, int height)
{
    const std::vector<char> bytes = BmpBytes(width, height);
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace tulk::test
