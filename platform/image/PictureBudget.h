#pragma once

#include "platform/image/ImageType.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// What decoding one picture may cost, from its own bytes: its length times
// the most decoded memory a byte of its format stands for in genuine files
// (platform::DecodeBudget::Justified: at least the default 300 MiB, at most
// the ceiling). A camera's 100-megapixel JPEG or a stitched panorama of
// tens of megabytes opens whole; a file of a few kilobytes claiming
// gigapixels gets the default and is refused within it. The one rule for a
// picture's in-process decode budget, a decode worker's memory limit and
// the budgets of the hosts that hold the decoded picture.
class PictureBudget {
public:
    // Bytes of memory one byte of a genuine file of the type may need:
    // its decoded pixels (4 bytes each) and the decoder's whole-picture
    // tables (a progressive JPEG's coefficients).
    static std::uint32_t BytesPerFileByte(ImageType type);

    static std::size_t ForBytes(ImageType type, std::uint64_t length);
    // Of bytes in memory, by the type they sniff as.
    static std::size_t ForData(std::span<const std::uint8_t> bytes);
    // Of a file: its length and the type its first bytes sniff as; the
    // default where it cannot be read.
    static std::size_t ForFile(const std::string& path);

    // The CPU seconds a decode worker may spend on the picture: what its
    // length gets (decodewire::CpuSeconds, about a second for a small file)
    // and a second for every 384 MiB its budget has beyond the default, the
    // time a slow machine takes to fill that much picture.
    static std::uint32_t CpuSeconds(ImageType type, std::uint64_t length);
};
