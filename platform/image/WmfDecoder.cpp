/*
 * Sizes a Windows metafile at 96 dots per inch and draws its embedded bitmaps onto a canvas.
 * ReadGeometry runs first for both entry points: it finds the frame, from the placeable header or
 * else from the window records, and the offset of the first record. DecodePicture then walks the
 * records from that offset, maps each bitmap's rectangle from logical units to the frame's pixels,
 * and steps over the other records by their size. The finished canvas is moved into the caller's
 * bitmap.
 */
#include "platform/image/WmfDecoder.h"

#include "platform/image/ByteReader.h"
#include "platform/image/MetafileCanvas.h"

#include <cstdlib>

namespace {

constexpr std::uint16_t kEofRecord = 0x0000;
constexpr std::uint16_t kSetWindowOrg = 0x020B;
constexpr std::uint16_t kSetWindowExt = 0x020C;
constexpr std::uint16_t kDibStretchBlt = 0x0B41;
constexpr std::uint16_t kStretchDib = 0x0F43;

struct Geometry {
    int originX = 0;
    int originY = 0;
    // Negative when the axis runs the other way; the sign is kept for the mapping in
    // DecodePicture, and only the pixel size uses the absolute value.
    int extentX = 0; // logical units across the frame
    int extentY = 0;
    int width = 0; // pixels
    int height = 0;
    std::size_t records = 0;
};

std::int16_t S16(ByteReader& in)
{
    return static_cast<std::int16_t>(in.U16Le());
}

bool ReadGeometry(std::span<const std::uint8_t> bytes, Geometry& geometry)
{
    ByteReader in(bytes);
    bool placeable = false;
    int inch = 0;
    if (in.U32Le() == 0x9AC6CDD7) {
        placeable = true;
        in.Skip(2);
        geometry.originX = S16(in);
        geometry.originY = S16(in);
        geometry.extentX = S16(in) - geometry.originX;
        geometry.extentY = S16(in) - geometry.originY;
        inch = in.U16Le();
        in.Seek(22);
    } else {
        in.Seek(0);
    }
    const std::uint16_t type = in.U16Le();
    if ((type != 1 && type != 2) || in.U16Le() != 9)
        return false;
    in.Skip(14);
    geometry.records = in.Position();
    if (!placeable) {
        // The frame is the window the drawing sets up.
        while (in.Remaining() >= 6) {
            const std::size_t start = in.Position();
            // Sizes count 16-bit words and include the size and function fields, so the smallest
            // record is 3 words, or 6 bytes. Doubling in 64 bits cannot wrap.
            const std::uint64_t size = std::uint64_t{in.U32Le()} * 2;
            const std::uint16_t function = in.U16Le();
            if (function == kEofRecord || size < 6)
                break;
            const bool hasValues = size >= 10; // both records hold two 16-bit values
            if (hasValues && function == kSetWindowExt) {
                // Parameters are stored last one first, hence y before x. A later window record
                // replaces the values of an earlier one.
                geometry.extentY = S16(in);
                geometry.extentX = S16(in);
            } else if (hasValues && function == kSetWindowOrg) {
                geometry.originY = S16(in);
                geometry.originX = S16(in);
            }
            if (size > bytes.size() - start)
                break;
            in.Seek(start + static_cast<std::size_t>(size));
        }
        inch = 96;
    }
    if (in.Overran() || inch <= 0 || geometry.extentX == 0 || geometry.extentY == 0)
        return false;
    // An extent of 2880 units at 1440 to the inch gives 2880 * 96 / 1440 = 192 pixels. A frame
    // that rounds down to 0 is refused below.
    geometry.width = static_cast<int>(std::abs(geometry.extentX) * 96L / inch);
    geometry.height = static_cast<int>(std::abs(geometry.extentY) * 96L / inch);
    return geometry.width > 0 && geometry.height > 0;
}

void SetInfo(const Geometry& geometry, ImageInfo& info)
{
    info = ImageInfo{};
    info.type = ImageType::Wmf;
    MetafileCanvas::CanvasSize(geometry.width, geometry.height, info.width, info.height);
    info.resolutionX = info.resolutionY = 96;
}

} // namespace

bool WmfDecoder::ReadInfo(std::span<const std::uint8_t> bytes, ImageInfo& info)
{
    Geometry geometry;
    if (!ReadGeometry(bytes, geometry))
        return false;
    SetInfo(geometry, info);
    return true;
}

bool WmfDecoder::DecodePicture(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, Bitmap32& bitmap,
                               ImageInfo& info)
{
    bitmap.Clear();
    Geometry geometry;
    MetafileCanvas canvas;
    if (!ReadGeometry(bytes, geometry) || !canvas.Create(geometry.width, geometry.height, limits))
        return false;
    SetInfo(geometry, info);
    // Multiplies before dividing to keep the fraction until the end: with extent 300 and width
    // 100, x = 200 gives 66. A negative extent flips the axis, as numerator and divisor change
    // sign together. ReadGeometry has ruled out a zero extent.
    const auto toX = [&](long x) { return static_cast<int>((x - geometry.originX) * geometry.width / geometry.extentX); };
    const auto toY = [&](long y) { return static_cast<int>((y - geometry.originY) * geometry.height / geometry.extentY); };
    ByteReader in(bytes, geometry.records);
    while (in.Remaining() >= 6) {
        const std::size_t start = in.Position();
        const std::uint64_t size = std::uint64_t{in.U32Le()} * 2;
        const std::uint16_t function = in.U16Le();
        if (function == kEofRecord)
            break;
        if (size < 6 || size > bytes.size() - start)
            return false;
        if (function == kStretchDib || function == kDibStretchBlt) {
            // The fields before the bitmap: a record too short for them is broken.
            const std::size_t fields = function == kStretchDib ? 28 : 26;
            // Also keeps the length of the dib span below from going negative, since the reads up
            // to it use exactly this many bytes.
            if (size < fields)
                return false;
            in.Skip(function == kStretchDib ? 6 : 4); // raster operation (and colour use)
            in.Skip(8);                               // the source rectangle
            const long height = S16(in);
            const long width = S16(in);
            const long y = S16(in);
            const long x = S16(in);
            const auto dib = bytes.subspan(in.Position(), start + static_cast<std::size_t>(size) - in.Position());
            // Width and height are differences of mapped edges, so neighbouring bitmaps meet: with
            // extent 300 and width 100, units 200 to 300 cover pixels 66 to 100, 34 wide, where
            // scaling the 100 units alone would give 33 and leave a gap.
            if (in.Overran() || !canvas.DrawDib(dib, toX(x), toY(y), toX(x + width) - toX(x), toY(y + height) - toY(y)))
                return false;
        }
        // Goes by the record's start and size, however much of it was read; the 6-byte minimum
        // guarantees progress.
        in.Seek(start + static_cast<std::size_t>(size));
    }
    bitmap = std::move(canvas.Bitmap());
    bitmap.SetResolution(96, 96);
    return true;
}
