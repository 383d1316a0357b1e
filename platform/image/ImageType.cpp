/*
 * Tells a picture's format from its leading bytes through a chain of tests in which the first
 * match wins. Signatures and stricter header checks run first; the looser IsPict and IsTga run
 * last, so that they cannot claim a file an earlier test would name. Each test checks the length
 * before it reads, so empty or short input falls through to Unknown.
 */
#include "platform/image/ImageType.h"

#include <algorithm>
#include <cstring>

namespace {

bool StartsWith(std::span<const std::uint8_t> bytes, std::size_t at, const char* text)
{
    // strlen stops at a zero byte, so a signature that contains one has to be compared byte by
    // byte instead.
    const std::size_t length = std::strlen(text);
    // Where char is signed, '\x89' is negative and would never equal the byte 137 without the
    // cast.
    return bytes.size() >= at + length && std::equal(text, text + length, bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                                     [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// A PICT file's version opcode follows its size and frame, after the
// 512-byte header that files (not clipboards) carry.
bool IsPict(std::span<const std::uint8_t> bytes)
{
    // Two bytes of size and eight of frame put the opcode at 10, or at 522 behind the 512-byte
    // header.
    for (const std::size_t at : {std::size_t{522}, std::size_t{10}}) {
        if (bytes.size() < at + 4)
            continue;
        const bool version2 = bytes[at] == 0x00 && bytes[at + 1] == 0x11 && bytes[at + 2] == 0x02 && bytes[at + 3] == 0xFF;
        const bool version1 = bytes[at] == 0x11 && bytes[at + 1] == 0x01;
        if (version2 || version1)
            return true;
    }
    return false;
}

bool IsTga(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 18)
        return false;
    const std::uint8_t colourMapType = bytes[1];
    const std::uint8_t type = bytes[2];
    const std::uint8_t depth = bytes[16];
    const bool knownType = type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11;
    const bool knownDepth = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
    // Low byte first: 0x80 then 0x02 gives 0x80 | 0x200, a width of 640.
    const int width = bytes[12] | bytes[13] << 8;
    const int height = bytes[14] | bytes[15] << 8;
    return colourMapType <= 1 && knownType && knownDepth && width > 0 && height > 0;
}

} // namespace

ImageType SniffImageType(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return ImageType::Jpeg;
    if (StartsWith(bytes, 0, "\x89PNG\r\n\x1A\n"))
        return ImageType::Png;
    if (bytes.size() >= 4 && ((bytes[0] == 'I' && bytes[1] == 'I' && bytes[2] == 42 && bytes[3] == 0)
                              || (bytes[0] == 'M' && bytes[1] == 'M' && bytes[2] == 0 && bytes[3] == 42)))
        return ImageType::Tiff;
    if (StartsWith(bytes, 0, "BM"))
        return ImageType::Bmp;
    if (StartsWith(bytes, 0, "8BPS"))
        return ImageType::Psd;
    if (bytes.size() >= 2 && (StartsWith(bytes, 0, "P2") || StartsWith(bytes, 0, "P5")))
        return ImageType::Pgm;
    if (bytes.size() >= 2 && (StartsWith(bytes, 0, "P3") || StartsWith(bytes, 0, "P6")))
        return ImageType::Ppm;
    if (bytes.size() >= 2 && bytes[0] == 0x01 && bytes[1] == 0xDA)
        return ImageType::Sgi;
    // Bytes 4 to 7 hold the chunk's length, which differs from file to file, so they are not
    // compared.
    if (StartsWith(bytes, 0, "FORM") && (StartsWith(bytes, 8, "ILBM") || StartsWith(bytes, 8, "PBM ")))
        return ImageType::Iff;
    if (StartsWith(bytes, 0, "\xD7\xCD\xC6\x9A"))
        return ImageType::Wmf;
    // A metafile without the placeable header: type 1 or 2, a header of 9
    // words, version 1 or 3.
    if (bytes.size() >= 6 && (bytes[0] == 1 || bytes[0] == 2) && bytes[1] == 0 && bytes[2] == 9 && bytes[3] == 0
        && bytes[4] == 0 && (bytes[5] == 1 || bytes[5] == 3))
        return ImageType::Wmf;
    // The leading 1 is a little-endian 32-bit record type, too common alone; the mark at 40
    // settles it, hence the 44 bytes.
    if (bytes.size() >= 44 && bytes[0] == 1 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 0 && StartsWith(bytes, 40, " EMF"))
        return ImageType::Emf;
    if (bytes.size() >= 128 && bytes[0] == 0x0A && bytes[1] <= 5 && bytes[2] == 1)
        return ImageType::Pcx;
    if (IsPict(bytes))
        return ImageType::Pict;
    if (IsTga(bytes))
        return ImageType::Tga;
    return ImageType::Unknown;
}
