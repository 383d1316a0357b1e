/*
 * Turns the bytes of a Windows bitmap into a Bitmap32, and gives a bare DIB the file header it
 * lacks. ReadHeader gathers and vets the fields for both ReadInfo and DecodePicture, and SetInfo
 * reports them. DecodePicture then checks that the rows are present, reads a palette or applies
 * channel masks, and writes each pixel as B, G, R, A. WrapDibAsBmp stands apart: it converts no
 * pixels, but works out where they start and puts 14 bytes in front.
 */
#include "platform/image/BmpDecoder.h"

#include "platform/image/ByteReader.h"

#include <array>
#include <bit>
#include <vector>

namespace {

constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kBitFields = 3;

// After a successful ReadHeader the height is positive and the row order is held in topDown. The
// masks stay zero unless the file gives them or DecodePicture fills in the 16-bit default.
struct Header {
    std::uint32_t pixelOffset = 0;
    std::uint32_t headerSize = 0;
    int width = 0;
    int height = 0;
    bool topDown = false;
    int bits = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t colours = 0;
    std::array<std::uint32_t, 4> masks{}; // red, green, blue, alpha
    int resolutionX = 0;
    int resolutionY = 0;
};

bool ReadHeader(std::span<const std::uint8_t> bytes, Header& header)
{
    ByteReader in(bytes);
    if (in.U8() != 'B' || in.U8() != 'M')
        return false;
    in.Skip(8);
    header.pixelOffset = in.U32Le();
    header.headerSize = in.U32Le();
    if (header.headerSize == 12) { // OS/2 core header
        // The sides are unsigned here, so such a picture is bottom-up; it also keeps kRgb and a
        // resolution of 0.
        header.width = in.U16Le();
        header.height = in.U16Le();
        in.Skip(2);
        header.bits = in.U16Le();
    } else if (header.headerSize >= 40) {
        const auto width = static_cast<std::int32_t>(in.U32Le());
        const auto height = static_cast<std::int32_t>(in.U32Le());
        // This value has no positive counterpart in 32 bits, so the negation below would overflow.
        if (height == INT32_MIN)
            return false;
        header.width = width;
        header.topDown = height < 0;
        header.height = height < 0 ? -height : height;
        in.Skip(2);
        header.bits = in.U16Le();
        header.compression = in.U32Le();
        in.Skip(4);
        // Pixels per metre to dots per inch, rounded: 2835 x 0.0254 + 0.5 is about 72.51, cut to
        // 72. Zero stays zero.
        const auto perMetre = [](std::uint32_t value) { return static_cast<int>(value * 0.0254 + 0.5); };
        header.resolutionX = perMetre(in.U32Le());
        header.resolutionY = perMetre(in.U32Le());
        header.colours = in.U32Le();
        in.Skip(4);
        if (header.compression == kBitFields) {
            // Masks follow the header (version 4 and 5 headers hold them).
            for (std::size_t i = 0; i < (header.headerSize >= 56 ? 4U : 3U); ++i)
                header.masks[i] = in.U32Le();
        }
    } else {
        return false;
    }
    const bool knownBits = header.bits == 1 || header.bits == 4 || header.bits == 8 || header.bits == 16
                           || header.bits == 24 || header.bits == 32;
    // Run-length and other compressions are refused here, so the pixel loop has only plain rows
    // and masks to handle.
    const bool knownCompression =
        header.compression == kRgb || (header.compression == kBitFields && (header.bits == 16 || header.bits == 32));
    // One check covers all the reads above, since a field past the end merely came back as zero. A
    // negative width is refused here too.
    return !in.Overran() && knownBits && knownCompression && header.width > 0 && header.height > 0;
}

// The value of a bit-field channel scaled to 0..255.
std::uint8_t Channel(std::uint32_t value, std::uint32_t mask)
{
    // Without an alpha mask this makes the pixel opaque.
    if (mask == 0)
        return 255;
    // With mask 0x7C00 the shift is 10 and max is 31, so a value of 0x4000 gives 16, and 16 x 255
    // / 31 is 131.
    const int shift = std::countr_zero(mask);
    const std::uint32_t max = mask >> shift;
    return static_cast<std::uint8_t>(((value & mask) >> shift) * 255 / max);
}

// Transparency is reported only for an alpha mask read from the file. The 16-bit default masks,
// set later, have none and so do not change the answer.
void SetInfo(const Header& header, ImageInfo& info)
{
    info = ImageInfo{};
    info.type = ImageType::Bmp;
    info.width = header.width;
    info.height = header.height;
    info.hasAlpha = header.masks[3] != 0;
    info.resolutionX = header.resolutionX;
    info.resolutionY = header.resolutionY;
}

} // namespace

// Looks at the header alone, so it can succeed for a file whose rows or palette are cut short and
// which DecodePicture refuses.
bool BmpDecoder::ReadInfo(std::span<const std::uint8_t> bytes, ImageInfo& info)
{
    Header header;
    if (!ReadHeader(bytes, header))
        return false;
    SetInfo(header, info);
    return true;
}

bool BmpDecoder::DecodePicture(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, Bitmap32& bitmap,
                               ImageInfo& info)
{
    bitmap.Clear();
    Header header;
    if (!ReadHeader(bytes, header))
        return false;
    SetInfo(header, info);
    // The rows must be in the file before any pixel memory is taken.
    const std::uint64_t rowBytes = (std::uint64_t(unsigned(header.width)) * unsigned(header.bits) + 31) / 32 * 4;
    // Rows are padded to four bytes: three 24-bit pixels are 72 bits and take 12 bytes. The offset
    // is tested first, as the subtraction would wrap for one past the end. The product fits 64
    // bits because both sides are below 2^31.
    if (header.pixelOffset > bytes.size() || rowBytes * unsigned(header.height) > bytes.size() - header.pixelOffset)
        return false;
    std::vector<std::array<std::uint8_t, 4>> palette;
    if (header.bits <= 8) {
        const std::size_t entrySize = header.headerSize == 12 ? 3 : 4;
        // A colour count of zero, or one too large for the depth, means a full table: at 4 bits,
        // both 0 and 20 read 16 entries.
        const std::size_t count = header.colours != 0 && header.colours <= (1U << header.bits) ? header.colours
                                                                                               : (1U << header.bits);
        ByteReader in(bytes, 14 + header.headerSize);
        for (std::size_t i = 0; i < count; ++i) {
            const auto entry = in.Take(entrySize);
            // Take gives an empty span past the end, so the flag must be tested before the entry
            // is indexed.
            if (in.Overran())
                return false;
            // Entries are stored blue first, as in the bitmap; a fourth byte is ignored.
            palette.push_back({entry[0], entry[1], entry[2], 255});
        }
    }
    if (header.compression == kRgb && header.bits == 16)
        header.masks = {0x7C00, 0x03E0, 0x001F, 0};
    // Every byte of every row is written below.
    if (!bitmap.CreateZeroed(header.width, header.height, limits.maxPixels))
        return false;
    for (int row = 0; row < header.height; ++row) {
        const std::uint8_t* const source = bytes.data() + header.pixelOffset + rowBytes * unsigned(row);
        // A bottom-up file stores its last row first, so source row 0 of a 10-row picture goes to
        // row 9.
        std::uint8_t* target = bitmap.Row(header.topDown ? row : header.height - 1 - row);
        for (int x = 0; x < header.width; ++x, target += 4) {
            const auto ux = static_cast<std::size_t>(x);
            // An index beyond a short palette keeps this opaque black.
            std::array<std::uint8_t, 4> pixel{0, 0, 0, 255};
            if (header.bits <= 8) {
                const std::size_t bit = ux * static_cast<std::size_t>(header.bits);
                // The leftmost pixel sits in the highest bits: at 4 bits, pixel 0 is shifted by 4
                // and pixel 1 by 0. At 1 bit, pixel 10 is in byte 1, shifted by 5.
                const unsigned shift = 8U - static_cast<unsigned>(header.bits) - static_cast<unsigned>(bit % 8);
                const std::size_t index = (source[bit / 8] >> shift) & ((1U << header.bits) - 1);
                if (index < palette.size())
                    pixel = palette[index];
            } else if (header.bits == 24) {
                pixel = {source[ux * 3], source[ux * 3 + 1], source[ux * 3 + 2], 255};
            } else if (header.bits == 32 && header.compression == kRgb) {
                // The fourth byte is not taken as alpha, in keeping with the hasAlpha that SetInfo
                // reported.
                pixel = {source[ux * 4], source[ux * 4 + 1], source[ux * 4 + 2], 255};
            } else {
                const std::uint32_t value = header.bits == 16
                                                ? std::uint32_t{source[ux * 2]} | std::uint32_t{source[ux * 2 + 1]} << 8
                                                : std::uint32_t{source[ux * 4]} | std::uint32_t{source[ux * 4 + 1]} << 8
                                                      | std::uint32_t{source[ux * 4 + 2]} << 16
                                                      | std::uint32_t{source[ux * 4 + 3]} << 24;
                // Masks are held red first but the bitmap wants blue first, hence the reversed
                // indices.
                pixel = {Channel(value, header.masks[2]), Channel(value, header.masks[1]),
                         Channel(value, header.masks[0]), Channel(value, header.masks[3])};
            }
            target[0] = pixel[0];
            target[1] = pixel[1];
            target[2] = pixel[2];
            target[3] = pixel[3];
        }
    }
    bitmap.SetHasAlpha(info.hasAlpha);
    bitmap.SetResolution(info.resolutionX, info.resolutionY);
    return true;
}

// Leaves bmp as it was on failure. The dib must not view bmp's own bytes, which are cleared before
// the copy.
bool WrapDibAsBmp(std::span<const std::uint8_t> dib, std::vector<std::uint8_t>& bmp)
{
    ByteReader in(dib);
    const std::uint32_t headerSize = in.U32Le();
    if (headerSize != 12 && (headerSize < 40 || headerSize > 0xFFFF))
        return false;
    std::uint32_t bits = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t colours = 0;
    if (headerSize == 12) {
        in.Skip(6);
        bits = in.U16Le();
    } else {
        in.Skip(10);
        bits = in.U16Le();
        compression = in.U32Le();
        in.Skip(12);
        colours = in.U32Le();
    }
    if (in.Overran() || bits == 0 || bits > 32)
        return false;
    // What lies between header and pixels must match what DecodePicture reads: palette entries, or
    // three 4-byte masks after a 40-byte header. Longer headers hold the masks themselves. An
    // 8-bit DIB with a 40-byte header and no colour count gives 14 + 40 + 1024 = 1078.
    const std::uint32_t entrySize = headerSize == 12 ? 3 : 4;
    std::uint32_t table = 0;
    if (bits <= 8)
        table = (colours != 0 && colours <= (1U << bits) ? colours : 1U << bits) * entrySize;
    else if (compression == kBitFields && headerSize == 40)
        table = 12;
    const std::uint32_t offset = 14 + headerSize + table;
    bmp.clear();
    bmp.reserve(dib.size() + 14);
    const auto put32 = [&bmp](std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            bmp.push_back(static_cast<std::uint8_t>(value >> shift));
    };
    bmp.push_back('B');
    bmp.push_back('M');
    put32(static_cast<std::uint32_t>(dib.size() + 14));
    put32(0);
    put32(offset);
    bmp.insert(bmp.end(), dib.begin(), dib.end());
    return true;
}
