#include "platform/image/PictureBudget.h"

#include "platform/DecodeBudget.h"
#include "platform/image/DecodeWire.h"

#include <array>
#include <fstream>

namespace {

// Decoded memory a slow machine fills in a second of CPU time.
constexpr std::uint64_t kFilledPerSecond = std::uint64_t{384} << 20;

// Enough of a file's start for every signature SniffImageType knows (a
// PICT's header follows 512 bytes of nothing).
constexpr std::size_t kSniffBytes = 1024;

} // namespace

std::uint32_t PictureBudget::BytesPerFileByte(ImageType type)
{
    switch (type) {
    // A photo takes a bit or two a pixel; a smooth one down to a fifth of a
    // bit. 256 keeps such a picture's pixels and, progressive, its
    // coefficients (7 bytes a pixel in all); a file then needs over a
    // megabyte to go past the default.
    case ImageType::Jpeg:
        return 256;
    // Deflate and the TIFF compressions: photos take one or two bytes a
    // pixel, drawings and scans far less; 64 keeps a drawing of a sixteenth
    // of a byte a pixel.
    case ImageType::Png:
    case ImageType::Tiff:
        return 64;
    // Raw or run-length pixels: a bit a pixel (32 bytes of picture a byte),
    // short runs of colour.
    case ImageType::Bmp:
    case ImageType::Tga:
    case ImageType::Pcx:
    case ImageType::Pgm:
    case ImageType::Ppm:
    case ImageType::Psd:
    case ImageType::Sgi:
    case ImageType::Iff:
    case ImageType::Pict:
        return 32;
    // A metafile's canvas follows its header, not its bytes.
    default:
        return 0;
    }
}

std::size_t PictureBudget::ForBytes(ImageType type, std::uint64_t length)
{
    return platform::DecodeBudget::Justified(length, BytesPerFileByte(type));
}

std::size_t PictureBudget::ForData(std::span<const std::uint8_t> bytes)
{
    return ForBytes(SniffImageType(bytes), bytes.size());
}

std::size_t PictureBudget::ForFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    const std::streamoff length = file ? static_cast<std::streamoff>(file.tellg()) : -1;
    if (length <= 0)
        return platform::DecodeBudget::kDefaultLimit;
    std::array<std::uint8_t, kSniffBytes> head{};
    file.seekg(0);
    file.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    const auto got = static_cast<std::size_t>(file.gcount());
    return ForBytes(SniffImageType(std::span<const std::uint8_t>(head.data(), got)), static_cast<std::uint64_t>(length));
}

std::uint32_t PictureBudget::CpuSeconds(ImageType type, std::uint64_t length)
{
    const std::uint64_t beyond = ForBytes(type, length) - platform::DecodeBudget::kDefaultLimit;
    const auto extra = static_cast<std::uint32_t>(beyond / kFilledPerSecond);
    return decodewire::CpuSeconds(length) + extra * (decodewire::kSanitized ? 10 : 1);
}
