/*
 * Walks an enhanced metafile record by record and paints the bitmaps it embeds onto a canvas the
 * size of the header's bounds. ReadInfo and DecodePicture both start from ReadBounds, so they
 * agree on which headers are acceptable. The bounds' top left corner then serves as the origin for
 * the positions the records give. Records other than stretched bitmaps are stepped over by their
 * size, and the finished canvas reaches the caller only when the walk succeeds.
 */
#include "platform/image/EmfDecoder.h"

#include "platform/image/ByteReader.h"
#include "platform/image/MetafileCanvas.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::uint32_t kHeader = 1;
constexpr std::uint32_t kEof = 14;
constexpr std::uint32_t kStretchDiBits = 81;

struct Bounds {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

std::int32_t S32(ByteReader& in)
{
    return static_cast<std::int32_t>(in.U32Le());
}

// Checks the record type and the signature at offset 40, and takes the bounds from the four values
// at offset 8. Overran is asked once, after the last read, to cover the reads before it.
bool ReadBounds(std::span<const std::uint8_t> bytes, Bounds& bounds)
{
    ByteReader in(bytes);
    if (in.U32Le() != kHeader)
        return false;
    in.Skip(4);
    const std::int64_t left = S32(in);
    const std::int64_t top = S32(in);
    const std::int64_t right = S32(in);
    const std::int64_t bottom = S32(in);
    in.Seek(40);
    if (in.U32Le() != 0x464D4520 || in.Overran()) // " EMF"
        return false;
    // Both edges belong to the picture: left -10 and right 89 give a width of 100. The sums are
    // 64-bit, as right minus left can exceed an int.
    const std::int64_t width = right - left + 1;
    const std::int64_t height = bottom - top + 1;
    if (width <= 0 || height <= 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return false;
    bounds = Bounds{static_cast<int>(left), static_cast<int>(top), static_cast<int>(width), static_cast<int>(height)};
    return true;
}

void SetInfo(const Bounds& bounds, ImageInfo& info)
{
    info = ImageInfo{};
    info.type = ImageType::Emf;
    MetafileCanvas::CanvasSize(bounds.width, bounds.height, info.width, info.height);
}

} // namespace

bool EmfDecoder::ReadInfo(std::span<const std::uint8_t> bytes, ImageInfo& info)
{
    Bounds bounds;
    if (!ReadBounds(bytes, bounds))
        return false;
    SetInfo(bounds, info);
    return true;
}

bool EmfDecoder::DecodePicture(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, Bitmap32& bitmap,
                               ImageInfo& info)
{
    bitmap.Clear();
    Bounds bounds;
    MetafileCanvas canvas;
    if (!ReadBounds(bytes, bounds) || !canvas.Create(bounds.width, bounds.height, limits))
        return false;
    SetInfo(bounds, info);
    ByteReader in(bytes);
    // Eight bytes are a record's type and size. Data that ends without an end record still
    // succeeds with what was drawn so far.
    while (in.Remaining() >= 8) {
        const std::size_t start = in.Position();
        const std::uint32_t type = in.U32Le();
        const std::uint32_t size = in.U32Le();
        if (type == kEof)
            break;
        // A size below 8 could stop the walk from advancing, since the next record is found by
        // adding the size to the start.
        if (size < 8 || size % 4 != 0 || size > bytes.size() - start)
            return false;
        // 80 bytes cover the fixed fields read below; a shorter record is skipped, not refused.
        if (type == kStretchDiBits && size >= 80) {
            in.Skip(16); // bounds
            const std::int64_t x = S32(in);
            const std::int64_t y = S32(in);
            in.Skip(16); // the source rectangle
            const std::uint32_t infoOffset = in.U32Le();
            const std::uint32_t infoSize = in.U32Le();
            const std::uint32_t bitsOffset = in.U32Le();
            const std::uint32_t bitsSize = in.U32Le();
            in.Skip(8); // colour use, raster operation
            const std::int64_t width = S32(in);
            const std::int64_t height = S32(in);
            // Offsets count from the record's start. The 64-bit parameters keep the sum of two
            // 32-bit values from wrapping: offset 80 with length 40 needs a record of at least 120
            // bytes.
            const auto inside = [&](std::uint64_t offset, std::uint64_t length) { return offset + length <= size; };
            if (!inside(infoOffset, infoSize) || !inside(bitsOffset, bitsSize))
                return false;
            // The DIB's parts lie apart in the record; the reader wants them together.
            std::vector<std::uint8_t> dib(bytes.begin() + static_cast<std::ptrdiff_t>(start + infoOffset),
                                          bytes.begin() + static_cast<std::ptrdiff_t>(start + infoOffset + infoSize));
            dib.insert(dib.end(), bytes.begin() + static_cast<std::ptrdiff_t>(start + bitsOffset),
                       bytes.begin() + static_cast<std::ptrdiff_t>(start + bitsOffset + bitsSize));
            // Differences such as x - bounds.left can leave the range of int, so they are limited
            // before the cast; negative values keep their sign.
            const auto clamp = [](std::int64_t value) {
                return static_cast<int>(std::max<std::int64_t>(-0x40000000, std::min<std::int64_t>(value, 0x40000000)));
            };
            if (!canvas.DrawDib(dib, clamp(x - bounds.left), clamp(y - bounds.top), clamp(width), clamp(height)))
                return false;
        }
        // Goes by the declared size, not by how much of the record was read.
        in.Seek(start + size);
    }
    bitmap = std::move(canvas.Bitmap());
    return true;
}
