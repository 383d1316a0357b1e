/*
 * Reads PCX headers and turns run-length coded scan lines into 32-bit pixels. Both entry points
 * share one header check, so the decoding loop can rely on a supported depth, positive sides and
 * lines long enough for the width. A decode first refuses files too small for the claimed size,
 * then picks a palette, and only then allocates the bitmap. Each scan line is unpacked into one
 * buffer that holds its planes one after another, and the pixels are put together from there.
 */
#include "platform/image/PcxDecoder.h"

#include "platform/image/ByteReader.h"

#include <vector>

namespace {

struct PcxHeader {
    int bits = 0;
    int width = 0;
    int height = 0;
    int resolutionX = 0;
    int resolutionY = 0;
    int planes = 0;
    std::size_t bytesPerLine = 0;
};

bool ReadPcxHeader(std::span<const std::uint8_t> bytes, PcxHeader& header)
{
    ByteReader in(bytes);
    if (in.U8() != 0x0A)
        return false;
    in.Skip(1);
    if (in.U8() != 1)
        return false;
    header.bits = in.U8();
    const int xMin = in.U16Le();
    const int yMin = in.U16Le();
    const int xMax = in.U16Le();
    const int yMax = in.U16Le();
    header.resolutionX = in.U16Le();
    header.resolutionY = in.U16Le();
    // Jumps over the 16-colour palette, which DecodePicture slices out of the bytes itself.
    in.Seek(65);
    header.planes = in.U8();
    header.bytesPerLine = in.U16Le();
    // The corners are inclusive: xMin 0 and xMax 639 give a width of 640. Reversed corners give
    // zero or less and are refused below.
    header.width = xMax - xMin + 1;
    header.height = yMax - yMin + 1;
    const bool known = (header.bits == 1 && (header.planes == 1 || header.planes == 4))
                       || (header.bits == 8 && (header.planes == 1 || header.planes == 3 || header.planes == 4));
    // The 128 bytes let DecodePicture slice the header and start at the pixel data without
    // checking again. A line may be padded but not too short, since pixels are looked up in it by
    // x.
    return !in.Overran() && bytes.size() >= 128 && known && header.width > 0 && header.height > 0
           && header.bytesPerLine * 8 >= static_cast<std::size_t>(header.width) * unsigned(header.bits);
}

void SetPcxInfo(const PcxHeader& header, ImageInfo& info)
{
    info = ImageInfo{};
    info.type = ImageType::Pcx;
    info.width = header.width;
    info.height = header.height;
    // Four 1-bit planes are the bits of a palette index, so only four 8-bit planes bring alpha.
    info.hasAlpha = header.planes == 4 && header.bits == 8;
    info.resolutionX = header.resolutionX;
    info.resolutionY = header.resolutionY;
}

} // namespace

bool PcxDecoder::ReadInfo(std::span<const std::uint8_t> bytes, ImageInfo& info)
{
    PcxHeader header;
    if (!ReadPcxHeader(bytes, header))
        return false;
    SetPcxInfo(header, info);
    return true;
}

bool PcxDecoder::DecodePicture(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, Bitmap32& bitmap,
                               ImageInfo& info)
{
    bitmap.Clear();
    PcxHeader header;
    if (!ReadPcxHeader(bytes, header))
        return false;
    SetPcxInfo(header, info);
    // For 640 by 480 in three planes a line is 1920 bytes and the picture 921600, so at least
    // 921600 / 63 * 2 = 29256 bytes are required.
    const std::size_t lineBytes = header.bytesPerLine * unsigned(header.planes);
    // A run codes at most 63 bytes with two: the data must be at least that long.
    if (std::uint64_t{lineBytes} * unsigned(header.height) / 63 * 2 > bytes.size())
        return false;
    // Palette: 16 colours in the header, or 256 after a 12 byte at the end.
    std::vector<std::uint8_t> palette(bytes.begin() + 16, bytes.begin() + 64);
    if (header.bits == 8 && header.planes == 1) {
        if (bytes.size() < 128 + 769 || bytes[bytes.size() - 769] != 12)
            return false;
        palette.assign(bytes.end() - 768, bytes.end());
    } else if (header.bits == 1 && header.planes == 1) {
        palette = {0, 0, 0, 255, 255, 255};
    }
    // Rows are written whole as the data fills them, alpha too.
    if (!bitmap.CreateZeroed(header.width, header.height, limits.maxPixels))
        return false;
    ByteReader in(bytes, 128);
    std::vector<std::uint8_t> line(lineBytes);
    for (int y = 0; y < header.height; ++y) {
        std::size_t at = 0;
        while (at < lineBytes) {
            std::uint8_t value = in.U8();
            std::size_t count = 1;
            // Two set top bits mark a run: 0xC5 repeats the next byte 5 times. A single pixel byte
            // of 0xC0 or more therefore has to be coded as a run of one.
            if ((value & 0xC0) == 0xC0) {
                count = value & 0x3FU;
                value = in.U8();
            }
            if (in.Overran()) {
                bitmap.Clear();
                return false;
            }
            // A run is cut at the end of the line; its remainder does not carry into the next.
            for (; count > 0 && at < lineBytes; --count)
                line[at++] = value;
        }
        std::uint8_t* pixel = bitmap.Row(y);
        for (int x = 0; x < header.width; ++x, pixel += 4) {
            const auto ux = static_cast<std::size_t>(x);
            if (header.bits == 8 && header.planes >= 3) {
                pixel[2] = line[ux];
                pixel[1] = line[header.bytesPerLine + ux];
                pixel[0] = line[2 * header.bytesPerLine + ux];
                pixel[3] = header.planes == 4 ? line[3 * header.bytesPerLine + ux] : 255;
                continue;
            }
            std::size_t index = 0;
            if (header.bits == 8) {
                index = line[ux];
            } else {
                // Each plane gives one bit of the index, the leftmost pixel in the top bit of its
                // byte: set in planes 0 and 2 only, it gets 1 + 4 = 5.
                for (std::size_t plane = 0; plane < unsigned(header.planes); ++plane)
                    index |= ((unsigned {line[plane * header.bytesPerLine + ux / 8]} >> (7 - ux % 8)) & 1U) << plane;
            }
            pixel[2] = palette[index * 3];
            pixel[1] = palette[index * 3 + 1];
            pixel[0] = palette[index * 3 + 2];
            pixel[3] = 255;
        }
    }
    bitmap.SetHasAlpha(info.hasAlpha);
    bitmap.SetResolution(info.resolutionX, info.resolutionY);
    return true;
}
