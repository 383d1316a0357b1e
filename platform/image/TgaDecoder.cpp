/*
 * Turns Targa bytes into a 32-bit bitmap with pixels laid out blue, green, red, alpha. Both entry
 * points pass through ReadTgaHeader, which settles whether the kind and depth are supported, and
 * then SetTgaInfo, so they report the same facts. DecodePicture reads on in file order: ID text,
 * colour map, pixels. The map has to be consumed first even where pixels don't index it, or the
 * pixel data would start at the wrong byte.
 */
#include "platform/image/TgaDecoder.h"

#include "platform/image/ByteReader.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

struct TgaHeader {
    std::uint8_t idLength = 0;
    std::uint8_t mapType = 0;
    std::uint8_t type = 0;
    std::uint16_t mapFirst = 0;
    std::uint16_t mapLength = 0;
    std::uint8_t mapDepth = 0;
    int width = 0;
    int height = 0;
    std::uint8_t depth = 0;
    std::uint8_t descriptor = 0;
};

bool ReadTgaHeader(std::span<const std::uint8_t> bytes, TgaHeader& header)
{
    ByteReader in(bytes);
    header.idLength = in.U8();
    header.mapType = in.U8();
    header.type = in.U8();
    header.mapFirst = in.U16Le();
    header.mapLength = in.U16Le();
    header.mapDepth = in.U8();
    in.Skip(4);
    header.width = in.U16Le();
    header.height = in.U16Le();
    header.depth = in.U8();
    header.descriptor = in.U8();
    const int kind = header.type & 7;
    // The mask leaves only the kind and bit 3, which marks run-length packets, so types 1, 2, 3,
    // 9, 10 and 11 pass: 10 is kind 2 with packets.
    const bool knownType = (kind == 1 || kind == 2 || kind == 3) && (header.type & ~0xB) == 0;
    const bool knownDepth = kind == 1 ? header.depth == 8 && header.mapType == 1
                                      : (kind == 3 ? header.depth == 8
                                                   : header.depth == 15 || header.depth == 16 || header.depth == 24
                                                         || header.depth == 32);
    return !in.Overran() && knownType && knownDepth && header.width > 0 && header.height > 0;
}

// Expects value to hold the depth's bytes, rounded up: two for 15 and 16 bits, four in the default
// case. Callers check the depth before they get here.
std::array<std::uint8_t, 4> Colour(std::span<const std::uint8_t> value, int depth)
{
    switch (depth) {
    case 8:
        return {value[0], value[0], value[0], 255};
    case 15:
    case 16: {
        const unsigned word = value[0] | unsigned{value[1]} << 8;
        // Stretches 0..31 over 0..255 so that full intensity stays full: 31 gives 255, 16 gives
        // 131. Blue sits in the lowest five bits.
        const auto five = [](unsigned v) { return static_cast<std::uint8_t>((v & 31) * 255 / 31); };
        return {five(word), five(word >> 5), five(word >> 10), 255};
    }
    case 24:
        return {value[0], value[1], value[2], 255};
    default:
        return {value[0], value[1], value[2], value[3]};
    }
}

void SetTgaInfo(const TgaHeader& header, ImageInfo& info)
{
    info = ImageInfo{};
    info.type = ImageType::Tga;
    info.width = header.width;
    info.height = header.height;
    // The low four descriptor bits count the alpha bits. A 32-bit picture declaring none has a
    // fourth byte that means nothing, and DecodePicture overwrites it with 255.
    info.hasAlpha = header.depth == 32 && (header.descriptor & 15) != 0;
    info.grayscale = (header.type & 7) == 3;
}

} // namespace

bool TgaDecoder::ReadInfo(std::span<const std::uint8_t> bytes, ImageInfo& info)
{
    TgaHeader header;
    if (!ReadTgaHeader(bytes, header))
        return false;
    SetTgaInfo(header, info);
    return true;
}

bool TgaDecoder::DecodePicture(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, Bitmap32& bitmap,
                               ImageInfo& info)
{
    bitmap.Clear();
    TgaHeader header;
    if (!ReadTgaHeader(bytes, header))
        return false;
    SetTgaInfo(header, info);
    ByteReader in(bytes, 18 + std::size_t{header.idLength});
    std::vector<std::array<std::uint8_t, 4>> palette;
    if (header.mapType == 1) {
        // Only entries of a depth a colour is read from: 23 bits would take
        // three bytes and read a fourth.
        const std::uint8_t depth = header.mapDepth;
        if (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32)
            return false;
        const std::size_t entryBytes = (depth + 7U) / 8U;
        for (unsigned i = 0; i < header.mapLength; ++i) {
            const auto entry = in.Take(entryBytes);
            if (in.Overran())
                return false;
            palette.push_back(Colour(entry, header.mapDepth == 15 ? 16 : header.mapDepth));
        }
    }
    const std::size_t pixelBytes = (header.depth + 7U) / 8U;
    const bool rle = (header.type & 8) != 0;
    // Widened because 65535 by 65535 exceeds an int. For 640 by 480 in 24-bit packets the test
    // below wants at least 307200 / 128 * 4 = 9600 bytes before any bitmap is allocated.
    const std::uint64_t pixels = std::uint64_t(unsigned(header.width)) * unsigned(header.height);
    // A run-length packet codes at most 128 pixels with its count byte and a
    // pixel's bytes; raw data holds every pixel's bytes.
    if (pixels / (rle ? 128 : 1) * (rle ? 1 + pixelBytes : pixelBytes) > in.Remaining())
        return false;
    // Every pixel is written (its alpha too), in the order of the rows.
    if (!bitmap.CreateZeroed(header.width, header.height, limits.maxPixels))
        return false;
    const int kind = header.type & 7;
    const auto colourOf = [&](std::span<const std::uint8_t> value) -> std::array<std::uint8_t, 4> {
        if (kind == 1) {
            // The map may start at an index above 0: with mapFirst 16, pixel value 20 picks entry
            // 4. Value 10 lies before the map and, like one past its end, becomes opaque black.
            const std::size_t index = value[0] >= header.mapFirst ? value[0] - header.mapFirst : palette.size();
            return index < palette.size() ? palette[index] : std::array<std::uint8_t, 4>{0, 0, 0, 255};
        }
        return Colour(value, header.depth);
    };
    const bool topDown = (header.descriptor & 0x20) != 0;
    const bool rightToLeft = (header.descriptor & 0x10) != 0;
    std::uint64_t done = 0;
    unsigned runLeft = 0;
    bool repeat = false;
    std::array<std::uint8_t, 4> colour{};
    while (done < pixels) {
        // A run-length packet's count byte, and the value of a repeat packet
        // or of each pixel of the others; the file may end after any of them.
        bool readValue = !rle || !repeat;
        // The low seven bits hold the run length less one, the top bit marks a repeat: 0x83 reads
        // one value and uses it for 4 pixels, 0x03 reads 4 values. An exhausted count byte is
        // caught by the Overran test after Take.
        if (rle && runLeft == 0) {
            const std::uint8_t count = in.U8();
            runLeft = (count & 127U) + 1;
            repeat = (count & 128) != 0;
            readValue = true;
        }
        if (readValue) {
            const auto value = in.Take(pixelBytes);
            if (in.Overran())
                break;
            colour = colourOf(value);
        }
        if (rle)
            --runLeft;
        const auto x = static_cast<int>(done % unsigned(header.width));
        const auto y = static_cast<int>(done / unsigned(header.width));
        // Pixels come in file order and are mirrored here. Without the top-down bit the first row
        // read lands on the bitmap's last row. Since x and y derive from done, a packet may
        // continue into the next row.
        std::uint8_t* const target = bitmap.Pixel(rightToLeft ? header.width - 1 - x : x, topDown ? y : header.height - 1 - y);
        std::copy(colour.begin(), colour.end(), target);
        if (!info.hasAlpha)
            target[3] = 255;
        ++done;
    }
    if (done < pixels) {
        bitmap.Clear();
        return false;
    }
    bitmap.SetHasAlpha(info.hasAlpha);
    return true;
}
