/*
 * Picks the widest usable picture from an icon directory and decodes it. The directory is walked
 * first, skipping entries that do not fit the bytes; the chosen image then goes to the PNG decoder
 * as it is, or is rewritten as a stand-alone bitmap for the BMP decoder.
 */
#include "app/packages/IconBytes.h"

#include "platform/image/BmpDecoder.h"
#include "platform/image/ImageDecoder.h"

#include <cstring>
#include <vector>

namespace {

std::uint32_t U16(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8);
}

std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at)
{
    return U16(b, at) | U16(b, at + 2) << 16;
}

constexpr std::uint64_t kIconMaxPixels = 1024 * 1024;

} // namespace

bool DecodeIconBytes(std::span<const std::uint8_t> bytes, Bitmap32& picture)
{
    if (bytes.size() < 6 || U16(bytes, 0) != 0 || U16(bytes, 2) != 1)
        return false;
    const std::size_t count = U16(bytes, 4);
    if (count == 0 || bytes.size() < 6 + count * 16)
        return false;
    // The value count means that nothing is chosen yet, since valid indexes end at count - 1.
    std::size_t best = count;
    std::uint32_t bestWidth = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = 6 + i * 16;
        // The width is one byte, so 256 is stored as 0.
        const std::uint32_t width = bytes[entry] == 0 ? 256 : bytes[entry];
        const std::uint64_t size = U32(bytes, entry + 8);
        const std::uint64_t offset = U32(bytes, entry + 12);
        // The 64-bit sum cannot wrap. The minimum of 40 bytes also keeps the signature test and
        // the header reads below within the image.
        if (offset + size > bytes.size() || size < 40)
            continue;
        if (best == count || width > bestWidth) {
            best = i;
            bestWidth = width;
        }
    }
    if (best == count)
        return false;
    const std::size_t entry = 6 + best * 16;
    const auto image = bytes.subspan(U32(bytes, entry + 12), U32(bytes, entry + 8));
    const DecodeLimits limits{kIconMaxPixels, 1};
    ImageInfo info;
    static constexpr std::uint8_t png[] = {0x89, 'P', 'N', 'G'};
    if (std::memcmp(image.data(), png, sizeof png) == 0)
        return MakeImageDecoder(ImageType::Png)->Decode(image, limits, picture, info);
    // The bitmap's header counts the colour rows and the mask rows together.
    std::vector<std::uint8_t> dib(image.begin(), image.end());
    if (U32(dib, 0) < 40)
        return false;
    const auto height = static_cast<std::int32_t>(U32(dib, 8)) / 2;
    const auto half = static_cast<std::uint32_t>(height);
    // The halved height goes back in little-endian order: a 32-pixel icon stores 64, and 32 is
    // written.
    for (int i = 0; i < 4; ++i)
        dib[8 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(half >> (8 * i));
    std::vector<std::uint8_t> bmp;
    return WrapDibAsBmp(dib, bmp) && MakeImageDecoder(ImageType::Bmp)->Decode(bmp, limits, picture, info);
}
