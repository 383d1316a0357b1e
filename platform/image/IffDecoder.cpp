/*
 * Decodes IFF pictures, planar or chunky, into 32-bit pixels. ReadChunks collects the header
 * values and views of the colour map and body in one pass, and both public paths rely on its
 * checks of size, planes and compression. DecodePicture then expands the body one row at a time
 * and turns each pixel into an index or a true colour value. The views point into the input bytes,
 * which must outlive the Picture.
 */
#include "platform/image/IffDecoder.h"

#include "platform/image/ByteReader.h"
#include "platform/image/PackBits.h"

#include <algorithm>
#include <vector>

namespace {

struct Picture {
    bool chunky = false; // PBM rather than ILBM
    int width = 0;
    int height = 0;
    int planes = 0;
    int masking = 0;
    int compression = 0;
    std::span<const std::uint8_t> colourMap;
    std::span<const std::uint8_t> body;
};

// Chunks may come in whatever order, and a repeated one replaces the earlier. A colour map or body
// is optional here; only the header is required.
bool ReadChunks(std::span<const std::uint8_t> bytes, Picture& picture)
{
    ByteReader in(bytes);
    if (in.U32Be() != 0x464F524D) // "FORM"
        return false;
    const std::uint32_t formSize = in.U32Be();
    const std::uint32_t kind = in.U32Be();
    if (kind != 0x494C424D && kind != 0x50424D20) // "ILBM", "PBM "
        return false;
    picture.chunky = kind == 0x50424D20;
    // The form's size leaves out its own first 8 bytes. The smaller of that end and the real end
    // of the data bounds the walk.
    const std::size_t end = std::min<std::size_t>(bytes.size(), std::size_t{formSize} + 8);
    bool header = false;
    while (in.Position() + 8 <= end) {
        const std::uint32_t id = in.U32Be();
        const std::uint32_t size = in.U32Be();
        const auto data = in.Take(size);
        if (in.Overran())
            break; // a cut body is checked while it is expanded
        // Chunks are padded to an even length: one of 5 bytes takes up 6, and without this skip
        // the next id would be read a byte early.
        in.Skip(size & 1U);
        if (id == 0x424D4844 && size >= 20) { // "BMHD"
            ByteReader bmhd(data);
            picture.width = bmhd.U16Be();
            picture.height = bmhd.U16Be();
            bmhd.Skip(4);
            picture.planes = bmhd.U8();
            picture.masking = bmhd.U8();
            picture.compression = bmhd.U8();
            header = true;
        } else if (id == 0x434D4150) { // "CMAP"
            picture.colourMap = data;
        } else if (id == 0x424F4459) { // "BODY"
            picture.body = data;
        }
    }
    const bool knownPlanes = picture.chunky ? picture.planes == 8 : (picture.planes >= 1 && picture.planes <= 8) || picture.planes == 24;
    return header && knownPlanes && picture.compression <= 1 && picture.width > 0 && picture.height > 0;
}

void SetInfo(const Picture& picture, ImageInfo& info)
{
    info = ImageInfo{};
    info.type = ImageType::Iff;
    info.width = picture.width;
    info.height = picture.height;
}

} // namespace

bool IffDecoder::ReadInfo(std::span<const std::uint8_t> bytes, ImageInfo& info)
{
    Picture picture;
    if (!ReadChunks(bytes, picture))
        return false;
    SetInfo(picture, info);
    return true;
}

bool IffDecoder::DecodePicture(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, Bitmap32& bitmap,
                               ImageInfo& info)
{
    bitmap.Clear();
    Picture picture;
    if (!ReadChunks(bytes, picture))
        return false;
    SetInfo(picture, info);
    // Chunky rows are padded to an even number of bytes, bit planes to whole 16-bit words: a width
    // of 20 takes 20 bytes chunky, but 4 bytes in each plane.
    const std::size_t planeRow = picture.chunky ? static_cast<std::size_t>(picture.width + (picture.width & 1))
                                                : static_cast<std::size_t>((picture.width + 15) / 16 * 2);
    // Masking 1 stores an extra plane after the colour planes of each row. It must be counted to
    // stay in step with the body, though its bits are not used.
    const std::size_t planes = picture.chunky ? 1 : static_cast<std::size_t>(picture.planes) + (picture.masking == 1 ? 1 : 0);
    const std::size_t rowBytes = planeRow * planes;
    // ByteRun1 codes at most 128 bytes with two: the body must be that long.
    const std::uint64_t least = std::uint64_t{rowBytes} * unsigned(picture.height) / (picture.compression ? 64 : 1);
    // Rows are written whole as the body fills them, alpha too.
    if (least > picture.body.size() || !bitmap.CreateZeroed(picture.width, picture.height, limits.maxPixels))
        return false;
    ByteReader in(picture.body);
    std::vector<std::uint8_t> row(rowBytes);
    // The reader keeps its place from one row to the next, so a row that cannot be read ends the
    // decode, and the rows already written are cleared.
    for (int y = 0; y < picture.height; ++y) {
        bool read = true;
        if (picture.compression == 1) {
            read = UnpackBits(in, row);
        } else {
            const auto raw = in.Take(rowBytes);
            read = !in.Overran();
            if (read)
                std::copy(raw.begin(), raw.end(), row.begin());
        }
        if (!read) {
            bitmap.Clear();
            return false;
        }
        std::uint8_t* pixel = bitmap.Row(y);
        for (int x = 0; x < picture.width; ++x, pixel += 4) {
            const auto ux = static_cast<std::size_t>(x);
            pixel[3] = 255;
            std::uint32_t value = 0;
            if (picture.chunky) {
                value = row[ux];
            } else {
                // Gathers one bit from each plane, leftmost pixel in the highest bit, plane 0 as
                // the lowest bit of the value. Pixel 10 lies in byte 1, shifted down by 5; set in
                // plane 2 alone it gives 4.
                for (std::size_t plane = 0; plane < static_cast<std::size_t>(picture.planes); ++plane)
                    value |= ((std::uint32_t {row[plane * planeRow + ux / 8]} >> (7 - ux % 8)) & 1U) << plane;
            }
            if (picture.planes == 24) {
                // Planes 0 to 7 carry red, 8 to 15 green and 16 to 23 blue, while the bitmap
                // stores blue first.
                pixel[2] = static_cast<std::uint8_t>(value);
                pixel[1] = static_cast<std::uint8_t>(value >> 8);
                pixel[0] = static_cast<std::uint8_t>(value >> 16);
            } else if (std::size_t{value} * 3 + 2 < picture.colourMap.size()) {
                // Map entries are red, green, blue: value 5 reads bytes 15 to 17. The test is made
                // for each pixel, so with a short map only the indexes beyond it turn grey.
                pixel[2] = picture.colourMap[value * 3];
                pixel[1] = picture.colourMap[value * 3 + 1];
                pixel[0] = picture.colourMap[value * 3 + 2];
            } else { // no colour map: grey levels
                // Spreads the value over 0 to 255: with 4 planes, 3 becomes 3 * 255 / 15 = 51.
                // ReadChunks admits no plane count of 0, so the divisor is at least 1.
                const auto grey = static_cast<std::uint8_t>(value * 255 / ((1U << picture.planes) - 1));
                pixel[0] = pixel[1] = pixel[2] = grey;
            }
        }
    }
    return true;
}
