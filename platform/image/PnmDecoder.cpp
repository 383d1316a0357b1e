/*
 * Reads grey and colour Netpbm pictures, as ASCII numbers or raw samples, into opaque BGRA.
 * ReadPnmHeader parses the fields with Number and finds where the samples start; ReadInfo stops
 * there, while DecodePicture goes on to check the size and convert the samples. Number also reads
 * the ASCII samples, so blanks and comments are skipped there by the same rules. A position passed
 * by reference carries the progress from one number to the next.
 */
#include "platform/image/PnmDecoder.h"

#include <cctype>

namespace {

struct PnmHeader {
    char kind = 0;
    int width = 0;
    int height = 0;
    int maxValue = 0;
    std::size_t dataStart = 0;
};

// A decimal number after blanks and # comments; -1 when there is none or it
// is beyond any sane value.
long Number(std::span<const std::uint8_t> bytes, std::size_t& at)
{
    for (;;) {
        while (at < bytes.size() && std::isspace(bytes[at]))
            ++at;
        if (at < bytes.size() && bytes[at] == '#') {
            while (at < bytes.size() && bytes[at] != '\n')
                ++at;
            // The newline that ends the comment is skipped as a blank on the next pass, so
            // comments may follow one another.
            continue;
        }
        break;
    }
    if (at >= bytes.size() || !std::isdigit(bytes[at]))
        return -1;
    long value = 0;
    while (at < bytes.size() && std::isdigit(bytes[at])) {
        value = value * 10 + (bytes[at++] - '0');
        if (value > 0x7FFFFFFF)
            return -1;
    }
    return value;
}

bool ReadPnmHeader(std::span<const std::uint8_t> bytes, PnmHeader& header)
{
    if (bytes.size() < 3 || bytes[0] != 'P')
        return false;
    header.kind = static_cast<char>(bytes[1]);
    // 2 and 3 are ASCII grey and colour, 5 and 6 their raw forms; other kinds are refused.
    if (header.kind != '2' && header.kind != '3' && header.kind != '5' && header.kind != '6')
        return false;
    std::size_t at = 2;
    const long width = Number(bytes, at);
    const long height = Number(bytes, at);
    const long maxValue = Number(bytes, at);
    // A failed Number gives -1 and is caught here with zero. A byte must follow the maximum, so
    // dataStart is at most the size and the size minus dataStart cannot wrap.
    if (width <= 0 || height <= 0 || maxValue <= 0 || maxValue > 65535 || at >= bytes.size())
        return false;
    header.width = static_cast<int>(width);
    header.height = static_cast<int>(height);
    header.maxValue = static_cast<int>(maxValue);
    header.dataStart = at + 1; // one blank ends the header
    return true;
}

void SetPnmInfo(const PnmHeader& header, ImageInfo& info)
{
    info = ImageInfo{};
    info.type = header.kind == '2' || header.kind == '5' ? ImageType::Pgm : ImageType::Ppm;
    info.width = header.width;
    info.height = header.height;
    info.grayscale = info.type == ImageType::Pgm;
}

} // namespace

bool PnmDecoder::ReadInfo(std::span<const std::uint8_t> bytes, ImageInfo& info)
{
    PnmHeader header;
    if (!ReadPnmHeader(bytes, header))
        return false;
    SetPnmInfo(header, info);
    return true;
}

bool PnmDecoder::DecodePicture(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, Bitmap32& bitmap,
                               ImageInfo& info)
{
    bitmap.Clear();
    PnmHeader header;
    if (!ReadPnmHeader(bytes, header))
        return false;
    SetPnmInfo(header, info);
    const bool ascii = header.kind == '2' || header.kind == '3';
    const std::uint64_t channels = info.grayscale ? 1 : 3;
    // Only raw data uses this width: 10 x 10 colour pixels with maximum 65535 need 300 x 2 = 600
    // bytes.
    const std::uint64_t sampleBytes = header.maxValue > 255 ? 2 : 1;
    const std::uint64_t samples = std::uint64_t(unsigned(header.width)) * unsigned(header.height) * channels;
    // Raw data must be all there; ASCII takes at least two bytes a sample.
    if ((ascii ? samples * 2 - 1 : samples * sampleBytes) > bytes.size() - header.dataStart + (ascii ? 1 : 0))
        return false;
    // Rows are written whole as the data fills them, alpha too.
    if (!bitmap.CreateZeroed(header.width, header.height, limits.maxPixels))
        return false;
    std::size_t at = header.dataStart;
    // Takes the next sample from the data, moves at past it and scales it to 0..255; -1 when no
    // number can be read.
    const auto sample = [&]() -> int {
        long value = 0;
        if (ascii) {
            value = Number(bytes, at);
        } else if (sampleBytes == 2) {
            // Two-byte samples have the high byte first. The size check above covers the raw
            // reads, so they need no test of their own.
            value = bytes[at] << 8 | bytes[at + 1];
            at += 2;
        } else {
            value = bytes[at++];
        }
        if (value < 0)
            return -1;
        // Clamping comes first, so the product stays within 65535 * 255. With maximum 1000, 500
        // gives 127 and 1200 gives 255.
        return static_cast<int>((value > header.maxValue ? header.maxValue : value) * 255 / header.maxValue);
    };
    for (int y = 0; y < header.height; ++y) {
        std::uint8_t* pixel = bitmap.Row(y);
        for (int x = 0; x < header.width; ++x, pixel += 4) {
            int rgb[3] = {0, 0, 0};
            // Separate statements keep the reads in file order: red, green, blue.
            rgb[0] = sample();
            if (channels == 3) {
                rgb[1] = sample();
                rgb[2] = sample();
            } else {
                rgb[1] = rgb[2] = rgb[0];
            }
            // Only ASCII samples can fail here; the rows already filled are then dropped.
            if (rgb[0] < 0 || rgb[1] < 0 || rgb[2] < 0) {
                bitmap.Clear();
                return false;
            }
            pixel[0] = static_cast<std::uint8_t>(rgb[2]);
            pixel[1] = static_cast<std::uint8_t>(rgb[1]);
            pixel[2] = static_cast<std::uint8_t>(rgb[0]);
            pixel[3] = 255;
        }
    }
    return true;
}
