#include "platform/image/PictDecoder.h"

#include "platform/image/ByteReader.h"
#include "platform/image/MetafileCanvas.h"
#include "platform/image/PackBits.h"

#include <array>
#include <vector>

namespace {

struct Rect {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

Rect ReadRect(ByteReader& in)
{
    Rect rect;
    rect.top = static_cast<std::int16_t>(in.U16Be());
    rect.left = static_cast<std::int16_t>(in.U16Be());
    rect.bottom = static_cast<std::int16_t>(in.U16Be());
    rect.right = static_cast<std::int16_t>(in.U16Be());
    return rect;
}

// The frame and where the opcodes start (after the version opcode).
bool ReadFrame(std::span<const std::uint8_t> bytes, Rect& frame, std::size_t& opcodes)
{
    for (const std::size_t start : {std::size_t{512}, std::size_t{0}}) {
        ByteReader in(bytes, start);
        in.Skip(2); // size, meaningless past 32 KiB
        frame = ReadRect(in);
        if (in.U16Be() == 0x0011 && in.U16Be() == 0x02FF && !in.Overran()) {
            opcodes = in.Position();
            return frame.Width() > 0 && frame.Height() > 0;
        }
    }
    return false;
}

void SetInfo(const Rect& frame, ImageInfo& info)
{
    info = ImageInfo{};
    info.type = ImageType::Pict;
    MetafileCanvas::CanvasSize(frame.Width(), frame.Height(), info.width, info.height);
}

// One row of pixel data, packed or not, into row.
bool ReadRow(ByteReader& in, std::size_t rowBytes, bool packed, std::vector<std::uint8_t>& row)
{
    if (!packed) {
        const auto raw = in.Take(row.size());
        std::copy(raw.begin(), raw.end(), row.begin());
        in.Skip(rowBytes > row.size() ? rowBytes - row.size() : 0);
        return !in.Overran();
    }
    const std::size_t count = rowBytes > 250 ? in.U16Be() : in.U8();
    ByteReader packedRow(in.Take(count));
    return !in.Overran() && UnpackBits(packedRow, row);
}

// A pixel map opcode: 0x98/0x99 indexed, 0x9A/0x9B direct; the region forms
// carry a mask region, which is passed over.
bool DrawPixMap(ByteReader& in, std::uint16_t opcode, const Rect& frame, const DecodeLimits& limits,
                MetafileCanvas& canvas)
{
    const bool direct = opcode == 0x009A || opcode == 0x009B;
    if (direct)
        in.Skip(4); // base address
    const std::uint16_t rowField = in.U16Be();
    const bool pixMap = (rowField & 0x8000) != 0;
    const std::size_t rowBytes = rowField & 0x3FFF;
    const Rect bounds = ReadRect(in);
    int packType = 0;
    int pixelSize = 1;
    int components = 1;
    std::vector<std::array<std::uint8_t, 3>> palette{{255, 255, 255}, {0, 0, 0}};
    if (pixMap) {
        in.Skip(2);
        packType = in.U16Be();
        in.Skip(14); // packed size, resolutions, pixel type
        pixelSize = in.U16Be();
        components = in.U16Be();
        in.Skip(14);
        if (!direct) {
            in.Skip(6);
            const std::size_t entries = std::size_t{in.U16Be()} + 1;
            // A fresh table, not assign() over the two-colour default: GCC 12
            // at -O3 mistakes the fill for a write past the old storage.
            palette = std::vector<std::array<std::uint8_t, 3>>(entries);
            for (std::size_t i = 0; i < entries && !in.Overran(); ++i) {
                const std::size_t value = in.U16Be();
                std::array<std::uint8_t, 3> colour{};
                for (auto& channel : colour)
                    channel = static_cast<std::uint8_t>(in.U16Be() >> 8);
                if (value < entries)
                    palette[value] = colour;
            }
        }
    }
    in.Skip(8); // the source rectangle: the whole map is drawn
    const Rect destination = ReadRect(in);
    in.Skip(2); // transfer mode
    if (opcode == 0x0099 || opcode == 0x009B) {
        const std::size_t region = in.U16Be();
        in.Skip(region >= 2 ? region - 2 : 0);
    }
    const bool known = direct ? pixelSize == 32 && (components == 3 || components == 4)
                              : pixelSize == 1 || pixelSize == 2 || pixelSize == 4 || pixelSize == 8;
    const int width = bounds.Width();
    const int height = bounds.Height();
    if (in.Overran() || !known || width <= 0 || height <= 0)
        return false;
    const bool packed = rowBytes >= 8 && packType != 1;
    const bool planar = direct && packed && packType == 4;
    const std::size_t unpacked = planar ? std::size_t(unsigned(width)) * unsigned(components) : rowBytes;
    // A packed row takes its byte count and two bytes for every run of at
    // most 128: refuse sizes the data cannot fill before taking memory.
    const std::uint64_t leastRow = packed ? (rowBytes > 250 ? 2 : 1) + 2 * ((std::uint64_t{unpacked} + 127) / 128)
                                          : rowBytes;
    if (std::uint64_t(unsigned(height)) * leastRow > in.Remaining())
        return false;
    // Every pixel of every row is written below, alpha too.
    Bitmap32 picture;
    if (!picture.CreateZeroed(width, height, limits.maxPixels))
        return false;
    if (!direct && rowBytes * 8 < std::size_t(unsigned(width)) * unsigned(pixelSize))
        return false;
    if (direct && !planar && rowBytes < std::size_t(unsigned(width)) * 4)
        return false;
    std::vector<std::uint8_t> row(unpacked);
    for (int y = 0; y < height; ++y) {
        if (!ReadRow(in, rowBytes, packed, row))
            return false;
        std::uint8_t* pixel = picture.Row(y);
        for (int x = 0; x < width; ++x, pixel += 4) {
            const auto ux = static_cast<std::size_t>(x);
            std::array<std::uint8_t, 3> rgb{};
            if (planar) {
                const std::size_t first = components == 4 ? 1 : 0; // alpha plane first
                const std::size_t w = static_cast<std::size_t>(width);
                rgb = {row[first * w + ux], row[(first + 1) * w + ux], row[(first + 2) * w + ux]};
            } else if (direct) {
                rgb = {row[ux * 4 + 1], row[ux * 4 + 2], row[ux * 4 + 3]};
            } else {
                const std::size_t bit = ux * static_cast<std::size_t>(pixelSize);
                const unsigned shift = 8U - static_cast<unsigned>(pixelSize) - static_cast<unsigned>(bit % 8);
                const std::size_t index = (unsigned {row[bit / 8]} >> shift) & ((1U << pixelSize) - 1);
                rgb = index < palette.size() ? palette[index] : std::array<std::uint8_t, 3>{};
            }
            pixel[0] = rgb[2];
            pixel[1] = rgb[1];
            pixel[2] = rgb[0];
            pixel[3] = 255;
        }
    }
    // Opcodes start on even offsets.
    if (in.Position() % 2 != 0)
        in.Skip(1);
    return canvas.DrawBitmap(picture, destination.left - frame.left, destination.top - frame.top,
                             destination.Width(), destination.Height());
}

} // namespace

bool PictDecoder::ReadInfo(std::span<const std::uint8_t> bytes, ImageInfo& info)
{
    Rect frame;
    std::size_t opcodes = 0;
    if (!ReadFrame(bytes, frame, opcodes))
        return false;
    SetInfo(frame, info);
    return true;
}

bool PictDecoder::DecodePicture(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, Bitmap32& bitmap,
                                ImageInfo& info)
{
    bitmap.Clear();
    Rect frame;
    std::size_t opcodes = 0;
    MetafileCanvas canvas;
    if (!ReadFrame(bytes, frame, opcodes) || !canvas.Create(frame.Width(), frame.Height(), limits))
        return false;
    SetInfo(frame, info);
    ByteReader in(bytes, opcodes);
    bool drawn = false;
    for (;;) {
        if (in.Position() % 2 != 0)
            in.Skip(1);
        const std::uint16_t opcode = in.U16Be();
        if (in.Overran())
            return false;
        if (opcode == 0x00FF) // end of the picture
            break;
        switch (opcode) {
        case 0x0000: // no operation
        case 0x001E: // default highlight
            break;
        case 0x0C00: // header
            in.Skip(24);
            break;
        case 0x0001: { // clip region
            const std::size_t size = in.U16Be();
            in.Skip(size >= 2 ? size - 2 : 0);
            break;
        }
        case 0x001A: // foreground and background colours
        case 0x001B:
            in.Skip(6);
            break;
        case 0x00A0: // short comment
            in.Skip(2);
            break;
        case 0x00A1: { // long comment
            in.Skip(2);
            in.Skip(in.U16Be());
            break;
        }
        case 0x0098:
        case 0x0099:
        case 0x009A:
        case 0x009B:
            if (!DrawPixMap(in, opcode, frame, limits, canvas))
                return false;
            drawn = true;
            break;
        default:
            // A drawing opcode we do not follow: the pictures drawn so far
            // are the picture, if there are any.
            if (!drawn)
                return false;
            bitmap = std::move(canvas.Bitmap());
            return true;
        }
    }
    bitmap = std::move(canvas.Bitmap());
    return true;
}
