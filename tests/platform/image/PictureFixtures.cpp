/*
 * Writes picture files in many formats into memory, along with the pixels a decoder should get
 * from them. Most show one 4 by 3 picture, coloured by TrueColour or by PaletteIndex through
 * kPalette, and TestBitmap paints that picture as the expected result. The Put helpers append to
 * the end of a buffer, so the order of calls is the file's layout, and sizes and offsets must be
 * worked out before or patched in after. TIFF, EXIF, JPEG and the PNG's compressed data come from
 * libraries instead.
 */
#include "tests/platform/image/PictureFixtures.h"

#include "platform/image/LiveJpegEncoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <unistd.h>

#include <libexif/exif-data.h>
#include <zlib.h>
#include <tiffio.h>

namespace tulk::test {

namespace {

// Not free to change: the PNM headers spell out 4 and 3, and the BMP row sizes and the metafile
// rectangles are written for these numbers too.
constexpr int kWidth = 4;
constexpr int kHeight = 3;

void Put(Bytes& out, std::initializer_list<int> values)
{
    // Only the low eight bits of each value are kept.
    for (const int value : values)
        out.push_back(static_cast<std::uint8_t>(value));
}

void PutText(Bytes& out, const std::string& text)
{
    // No terminating zero is written, as the signatures and chunk names need.
    out.insert(out.end(), text.begin(), text.end());
}

std::array<std::uint8_t, 3> Colour(int x, int y, bool palette)
{
    return palette ? kPalette[static_cast<std::size_t>(PaletteIndex(x, y))] : TrueColour(x, y);
}

} // namespace

// Stored red, green, blue; the writers of blue-first formats swap the order themselves.
const std::array<std::array<std::uint8_t, 3>, 4> kPalette{{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {250, 250, 10}}};

// Red follows x, green follows y and blue falls with both, so swapped channels or a flipped
// picture show up. Within 4 by 3 nothing leaves a byte's range: (0, 0) is 40, 30, 200 and (3, 2)
// is 190, 170, 130.
std::array<std::uint8_t, 3> TrueColour(int x, int y)
{
    return {static_cast<std::uint8_t>(40 + x * 50), static_cast<std::uint8_t>(30 + y * 70),
            static_cast<std::uint8_t>(200 - x * 20 - y * 5)};
}

// The rows read 0 1 2 3, then 2 3 0 1, then 0 1 2 3 again, so the index stays inside the four
// palette entries.
int PaletteIndex(int x, int y)
{
    return (x + 2 * y) % 4;
}

Bitmap32 TestBitmap(bool palette)
{
    Bitmap32 bitmap;
    (void)bitmap.Create(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const auto rgb = Colour(x, y, palette);
            std::uint8_t* const pixel = bitmap.Pixel(x, y);
            // Bitmap pixels are blue first. The fourth byte is left as Create made it.
            pixel[0] = rgb[2];
            pixel[1] = rgb[1];
            pixel[2] = rgb[0];
        }
    }
    return bitmap;
}

void PutBe16(Bytes& out, unsigned value)
{
    Put(out, {int(value >> 8 & 0xFF), int(value & 0xFF)});
}

void PutBe32(Bytes& out, std::uint32_t value)
{
    // High half first, so 0x00480000 goes out as 00 48 00 00.
    PutBe16(out, value >> 16);
    PutBe16(out, value & 0xFFFF);
}

void PutLe16(Bytes& out, unsigned value)
{
    // Low byte first: 2835, which is 0x0B13, goes out as 13 0B. Bits above the sixteenth are
    // dropped.
    Put(out, {int(value & 0xFF), int(value >> 8 & 0xFF)});
}

void PutLe32(Bytes& out, std::uint32_t value)
{
    PutLe16(out, value & 0xFFFF);
    PutLe16(out, value >> 16);
}

namespace {

// Writes the 14-byte file header and the first 40 bytes of the info header. The caller appends the
// rest of a longer header, then any palette, then the pixels. `extra` is the palette's size and
// only moves the pixel offset.
Bytes BmpHeaders(int height, int bits, std::uint32_t compression, std::uint32_t headerSize, std::uint32_t extra,
                 std::uint32_t rowBytes)
{
    Bytes out;
    // The palette file gives 14 + 40 + 16 = 70, and the version 4 header 14 + 108 = 122.
    const std::uint32_t offset = 14 + headerSize + extra;
    PutText(out, "BM");
    PutLe32(out, offset + rowBytes * kHeight);
    PutLe32(out, 0);
    PutLe32(out, offset);
    PutLe32(out, headerSize);
    PutLe32(out, kWidth);
    // A negative height marks rows stored top-down; the cast keeps its two's complement bits.
    PutLe32(out, static_cast<std::uint32_t>(height));
    PutLe16(out, 1);
    PutLe16(out, static_cast<unsigned>(bits));
    PutLe32(out, compression);
    PutLe32(out, rowBytes * kHeight);
    PutLe32(out, 2835); // 72 dots per inch
    PutLe32(out, 2835);
    PutLe32(out, 0);
    PutLe32(out, 0);
    return out;
}

} // namespace

Bytes Bmp24BottomUp()
{
    // A row of four 3-byte pixels is 12 bytes, already a multiple of four, so no row padding is
    // needed.
    Bytes out = BmpHeaders(kHeight, 24, 0, 40, 0, 12);
    for (int y = kHeight - 1; y >= 0; --y) {
        for (int x = 0; x < kWidth; ++x) {
            const auto rgb = TrueColour(x, y);
            Put(out, {rgb[2], rgb[1], rgb[0]});
        }
    }
    return out;
}

Bytes Bmp8PaletteTopDown()
{
    Bytes out = BmpHeaders(-kHeight, 8, 0, 40, 4 * 4, 4);
    // Offset 46 is the 14-byte file header plus 32. Left at zero, the field would mean a full
    // palette of 256 colours, and the pixels would be taken for palette entries.
    out[46] = 4; // colours used
    for (const auto& colour : kPalette)
        Put(out, {colour[2], colour[1], colour[0], 0});
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            Put(out, {PaletteIndex(x, y)});
    return out;
}

Bytes Bmp32BitFieldsWithAlpha()
{
    // A version 4 header (108 bytes) carries the four masks.
    Bytes out = BmpHeaders(kHeight, 32, 3, 108, 0, 16);
    // The masks are in the order red, green, blue, alpha. Read as little-endian words, they put
    // blue in the first byte of a pixel and alpha in the last.
    PutLe32(out, 0x00FF0000);
    PutLe32(out, 0x0000FF00);
    PutLe32(out, 0x000000FF);
    PutLe32(out, 0xFF000000);
    // Fills the rest of the header with zeros, from byte 70 to byte 122, where the pixel offset
    // points.
    out.resize(14 + 108, 0);
    for (int y = kHeight - 1; y >= 0; --y) {
        for (int x = 0; x < kWidth; ++x) {
            const auto rgb = TrueColour(x, y);
            // Alpha runs 0, 60, 120, 180 across a row, so a decoder that heeds it can be told from
            // one that does not.
            Put(out, {rgb[2], rgb[1], rgb[0], 60 * x});
        }
    }
    return out;
}

namespace {

// The fields add up to TGA's fixed 18 bytes: 12, then two sizes of 2, then depth and descriptor.
// The id length and colour map fields are zero, so pixels follow at once.
Bytes TgaHeader(int type, int depth, int descriptor)
{
    Bytes out;
    Put(out, {0, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    PutLe16(out, kWidth);
    PutLe16(out, kHeight);
    Put(out, {depth, descriptor});
    return out;
}

} // namespace

Bytes Tga24BottomUp()
{
    Bytes out = TgaHeader(2, 24, 0);
    for (int y = kHeight - 1; y >= 0; --y) {
        for (int x = 0; x < kWidth; ++x) {
            const auto rgb = TrueColour(x, y);
            Put(out, {rgb[2], rgb[1], rgb[0]});
        }
    }
    return out;
}

Bytes Tga32RleTopDown()
{
    // Type 10 is run-length true colour. In the descriptor, 0x20 puts the first row at the top and
    // the low 8 counts the alpha bits. A packet's first byte holds its pixel count less one, with
    // the top bit clear for a literal, so four pixels give 3.
    Bytes out = TgaHeader(10, 32, 0x28);
    for (int y = 0; y < kHeight; ++y) {
        // One literal packet a row: no two pixels of a row are equal.
        Put(out, {kWidth - 1});
        for (int x = 0; x < kWidth; ++x) {
            const auto rgb = TrueColour(x, y);
            Put(out, {rgb[2], rgb[1], rgb[0], 255});
        }
    }
    return out;
}

Bytes PnmRaw(bool grey)
{
    Bytes out;
    // The two headers differ on purpose of coverage: one has a comment line and a field group a
    // line, the other has all its numbers on one line. The grey file takes the red channel as its
    // grey.
    PutText(out, grey ? "P5\n# grey\n4 3\n255\n" : "P6\n4 3 255\n");
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const auto rgb = TrueColour(x, y);
            if (grey)
                Put(out, {rgb[0]});
            else
                Put(out, {rgb[0], rgb[1], rgb[2]});
        }
    }
    return out;
}

Bytes PpmAscii()
{
    Bytes out;
    PutText(out, "P3\n4 3\n255\n");
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const auto rgb = TrueColour(x, y);
            // One pixel a line in decimal; the first is "40 30 200".
            PutText(out, std::to_string(rgb[0]) + " " + std::to_string(rgb[1]) + " " + std::to_string(rgb[2]) + "\n");
        }
    }
    return out;
}

namespace {

Bytes PcxHeader(int planes, int bytesPerLine)
{
    Bytes out;
    Put(out, {0x0A, 5, 1, 8});
    PutLe16(out, 0);
    PutLe16(out, 0);
    // The bounds are inclusive, so a width of 4 is written as 0 to 3.
    PutLe16(out, kWidth - 1);
    PutLe16(out, kHeight - 1);
    PutLe16(out, 72);
    PutLe16(out, 72);
    // Zeros up to offset 65, where the plane count belongs; the second resize fills the header to
    // its fixed 128 bytes.
    out.resize(65, 0);
    Put(out, {planes});
    PutLe16(out, static_cast<unsigned>(bytesPerLine));
    out.resize(128, 0);
    return out;
}

// Every byte as a run of one, which also covers values with the top bits set.
void PutPcxByte(Bytes& out, int value)
{
    // The two top bits mark a run and the low six hold its length, here 1. The value 200 goes out
    // as C1 C8; a bare C8 would be read as the start of a run of eight.
    Put(out, {0xC1, value});
}

} // namespace

Bytes Pcx24()
{
    Bytes out = PcxHeader(3, kWidth);
    // Each row is stored as its reds, then its greens, then its blues, before the next row begins.
    for (int y = 0; y < kHeight; ++y)
        for (std::size_t plane = 0; plane < 3; ++plane)
            for (int x = 0; x < kWidth; ++x)
                PutPcxByte(out, TrueColour(x, y)[plane]);
    return out;
}

Bytes Pcx8Palette()
{
    Bytes out = PcxHeader(1, kWidth);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x)
            PutPcxByte(out, PaletteIndex(x, y));
    }
    // The marker byte of the 256-colour palette. A reader finds it 769 bytes before the end of the
    // file, so nothing may follow the palette, and all 256 entries must be there; the unused ones
    // are black.
    Put(out, {12});
    for (std::size_t i = 0; i < 256; ++i) {
        const auto colour = i < kPalette.size() ? kPalette[i] : std::array<std::uint8_t, 3>{};
        Put(out, {colour[0], colour[1], colour[2]});
    }
    return out;
}

Bytes Psd(bool packBits)
{
    Bytes out;
    PutText(out, "8BPS");
    PutBe16(out, 1);
    out.resize(out.size() + 6, 0);
    PutBe16(out, 3);
    // Height comes before width in this format.
    PutBe32(out, kHeight);
    PutBe32(out, kWidth);
    PutBe16(out, 8);
    PutBe16(out, 3);
    PutBe32(out, 0);
    // The four bytes that follow are filler: a decoder must step over them by this length to find
    // the layer section and the picture data.
    PutBe32(out, 4); // image resources, skipped
    PutBe32(out, 0xDEADBEEF);
    PutBe32(out, 0);
    PutBe16(out, packBits ? 1 : 0);
    if (packBits)
        for (int row = 0; row < kHeight * 3; ++row)
            PutBe16(out, 1 + kWidth);
    // The channels are stored one after another, each with all its rows.
    for (std::size_t channel = 0; channel < 3; ++channel) {
        for (int y = 0; y < kHeight; ++y) {
            if (packBits)
                Put(out, {kWidth - 1}); // a literal run of the whole row
            for (int x = 0; x < kWidth; ++x)
                Put(out, {TrueColour(x, y)[channel]});
        }
    }
    return out;
}

Bytes Sgi(bool rle)
{
    Bytes out;
    PutBe16(out, 474);
    Put(out, {rle ? 1 : 0, 1});
    PutBe16(out, 3);
    PutBe16(out, kWidth);
    PutBe16(out, kHeight);
    PutBe16(out, 3);
    out.resize(512, 0);
    const std::size_t rows = kHeight * 3;
    // The run-length form has two tables of nine 4-byte entries after the 512-byte header: row
    // starts at 512 and row lengths at 548. The row data begins at 584.
    const std::size_t tables = out.size();
    if (rle)
        out.resize(out.size() + rows * 8, 0);
    for (std::size_t channel = 0; channel < 3; ++channel) {
        for (int y = 0; y < kHeight; ++y) {
            const int pictureRow = kHeight - 1 - y; // stored bottom-up
            // Entries run through all rows of a channel before the next channel, in stored order
            // and not picture order.
            const std::size_t index = channel * kHeight + static_cast<std::size_t>(y);
            // Taken before the control byte, because the table entry must point at it. The first
            // packed row starts at 584 and the second at 590.
            const auto start = static_cast<std::uint32_t>(out.size());
            // The top bit marks literal bytes and the low seven count them, so four pixels give
            // 0x84. The zero written after the pixels ends the row, and the row's length is 6.
            if (rle)
                Put(out, {0x80 | kWidth});
            for (int x = 0; x < kWidth; ++x)
                Put(out, {TrueColour(x, pictureRow)[channel]});
            if (rle) {
                Put(out, {0});
                Bytes word;
                PutBe32(word, start);
                // Copied over the zeros reserved earlier, since a row's position and size are
                // known only once it has been written.
                std::copy(word.begin(), word.end(), out.begin() + static_cast<std::ptrdiff_t>(tables + index * 4));
                word.clear();
                PutBe32(word, static_cast<std::uint32_t>(out.size()) - start);
                std::copy(word.begin(), word.end(),
                          out.begin() + static_cast<std::ptrdiff_t>(tables + rows * 4 + index * 4));
            }
        }
    }
    return out;
}

namespace {

Bytes IffForm(const char* kind, int planes, const Bytes& colourMap, const Bytes& body)
{
    // Built apart from the FORM header because that header states the size of everything after it,
    // the four letters of `kind` included.
    Bytes chunks;
    PutText(chunks, kind);
    PutText(chunks, "BMHD");
    PutBe32(chunks, 20);
    PutBe16(chunks, kWidth);
    PutBe16(chunks, kHeight);
    PutBe32(chunks, 0);
    Put(chunks, {planes, 0, 0, 0});
    PutBe16(chunks, 0);
    Put(chunks, {1, 1});
    PutBe16(chunks, kWidth);
    PutBe16(chunks, kHeight);
    if (!colourMap.empty()) {
        PutText(chunks, "CMAP");
        // IFF wants a pad byte after a chunk of odd length. The maps and bodies passed in are 12
        // or 144 bytes, so none is written.
        PutBe32(chunks, static_cast<std::uint32_t>(colourMap.size()));
        chunks.insert(chunks.end(), colourMap.begin(), colourMap.end());
    }
    PutText(chunks, "BODY");
    PutBe32(chunks, static_cast<std::uint32_t>(body.size()));
    chunks.insert(chunks.end(), body.begin(), body.end());
    Bytes out;
    PutText(out, "FORM");
    PutBe32(out, static_cast<std::uint32_t>(chunks.size()));
    out.insert(out.end(), chunks.begin(), chunks.end());
    return out;
}

} // namespace

Bytes Iff24Planes()
{
    Bytes body;
    for (int y = 0; y < kHeight; ++y) {
        for (int plane = 0; plane < 24; ++plane) {
            int bits = 0;
            for (int x = 0; x < kWidth; ++x) {
                const auto rgb = TrueColour(x, y);
                // Packs red into planes 0 to 7, green into 8 to 15 and blue into 16 to 23, low bit
                // first.
                const std::uint32_t value = rgb[0] | std::uint32_t{rgb[1]} << 8 | std::uint32_t{rgb[2]} << 16;
                // The leftmost pixel takes the top bit. In plane 1 of the first row, the reds 40,
                // 90, 140 and 190 have the bits 0, 1, 0, 1, which makes 0x50.
                bits |= int((value >> plane) & 1U) << (7 - x);
            }
            Put(body, {bits, 0}); // one word a plane row
        }
    }
    return IffForm("ILBM", 24, {}, body);
}

Bytes IffChunky8()
{
    Bytes colourMap;
    for (const auto& colour : kPalette)
        Put(colourMap, {colour[0], colour[1], colour[2]});
    Bytes body;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            Put(body, {PaletteIndex(x, y)});
    return IffForm("PBM ", 8, colourMap, body);
}

Bytes Wmf(bool placeable)
{
    const Bytes bmp = Bmp24BottomUp();
    // Without its 14-byte file header a BMP is the bare header and pixels that a metafile record
    // carries: 40 + 36 = 76 bytes.
    const Bytes dib(bmp.begin() + 14, bmp.end());
    Bytes out;
    // The two forms state the picture's size differently. With this header it comes from the
    // frame: 8 units at 192 an inch are 4 pixels at 96 dots an inch.
    if (placeable) {
        PutLe32(out, 0x9AC6CDD7);
        PutLe16(out, 0);
        for (const int side : {0, 0, 8, 6}) // a frame of 8 by 6 units at 192 a inch
            PutLe16(out, static_cast<unsigned>(side));
        PutLe16(out, 192);
        PutLe32(out, 0);
        PutLe16(out, 0); // checksum, not checked
    }
    PutLe16(out, 1);
    PutLe16(out, 9);
    PutLe16(out, 0x0300);
    out.resize(out.size() + 12, 0);
    // With no frame, the size comes from records that set the window's origin and extent. Metafile
    // arguments are stored last first, hence 3, the height, before 4, the width. Each record is 5
    // words long.
    if (!placeable) {
        for (const auto& [function, a, b] : {std::tuple{0x020B, 0, 0}, std::tuple{0x020C, 3, 4}}) {
            PutLe32(out, 5);
            PutLe16(out, static_cast<unsigned>(function));
            PutLe16(out, static_cast<unsigned>(a));
            PutLe16(out, static_cast<unsigned>(b));
        }
    }
    const int units = placeable ? 2 : 1; // logical units a pixel
    // Record sizes count 16-bit words: 6 bytes of size and function, 4 of raster operation, 2 of
    // colour usage, 16 of coordinates and the 76-byte bitmap make 104 bytes, or 52 words.
    PutLe32(out, static_cast<std::uint32_t>((6 + 4 + 2 + 16 + dib.size()) / 2));
    PutLe16(out, 0x0F43);
    PutLe32(out, 0x00CC0020); // copy
    PutLe16(out, 0);
    // Again last argument first: source height, width, y and x, then the same for the destination,
    // which is doubled when a pixel is two units.
    for (const int value : {3, 4, 0, 0, 3 * units, 4 * units, 0, 0})
        PutLe16(out, static_cast<unsigned>(value));
    out.insert(out.end(), dib.begin(), dib.end());
    PutLe32(out, 3);
    PutLe16(out, 0);
    return out;
}

Bytes Emf()
{
    const Bytes bmp = Bmp24BottomUp();
    // Splits the BMP after its 14-byte file header: 40 bytes of info header, then the pixels,
    // since the record gives each its own offset and size.
    const Bytes info(bmp.begin() + 14, bmp.begin() + 54);
    const Bytes bits(bmp.begin() + 54, bmp.end());
    Bytes out;
    PutLe32(out, 1);
    PutLe32(out, 88);
    // The bounds are inclusive: 10 to 13 is four columns and 20 to 22 is three rows. The origin is
    // not zero, so a decoder has to subtract it to place the picture.
    for (const std::uint32_t side : {10U, 20U, 13U, 22U}) // bounds: 4 by 3 at (10, 20)
        PutLe32(out, side);
    out.resize(40, 0);
    PutText(out, " EMF");
    out.resize(88, 0);
    PutLe32(out, 81);
    // The fixed part is 80 bytes, so the record is 80 + 40 + 36 = 156 bytes long.
    PutLe32(out, static_cast<std::uint32_t>(80 + info.size() + bits.size()));
    out.resize(out.size() + 16, 0);
    // In order: destination corner, source corner, source size, offset and size of the info
    // header, offset and size of the pixels, colour usage, raster operation and destination size.
    // Offsets count from the start of the record, so the pixels are at 120.
    for (const std::uint32_t value : {10U, 20U, 0U, 0U, 4U, 3U, 80U, static_cast<std::uint32_t>(info.size()),
                                      static_cast<std::uint32_t>(80 + info.size()),
                                      static_cast<std::uint32_t>(bits.size()), 0U, 0x00CC0020U, 4U, 3U})
        PutLe32(out, value);
    out.insert(out.end(), info.begin(), info.end());
    out.insert(out.end(), bits.begin(), bits.end());
    PutLe32(out, 14);
    PutLe32(out, 20);
    out.resize(out.size() + 12, 0);
    return out;
}

Bytes Pict(bool direct, int drawnWidth, int drawnHeight)
{
    // Only the direct form starts with the 512-byte file header, so both kinds of file are
    // covered.
    Bytes out(direct ? 512 : 0, 0);
    PutBe16(out, 0);
    for (const int side : {0, 0, kHeight, kWidth}) // the frame: top, left, bottom, right
        PutBe16(out, static_cast<unsigned>(side));
    PutBe16(out, 0x0011);
    PutBe16(out, 0x02FF);
    PutBe16(out, 0x0C00);
    out.resize(out.size() + 24, 0);
    PutBe16(out, direct ? 0x009A : 0x0098);
    if (direct)
        PutBe32(out, 0xFF);
    const unsigned rowBytes = direct ? kWidth * 4 : kWidth;
    // The top bit of the row size says that a pixel map follows, not a one-bit bitmap.
    PutBe16(out, 0x8000 | rowBytes);
    for (const int side : {0, 0, kHeight, kWidth})
        PutBe16(out, static_cast<unsigned>(side));
    PutBe16(out, 0);                // version
    PutBe16(out, direct ? 4 : 0);   // packing: planes
    PutBe32(out, 0);
    PutBe32(out, 0x00480000);       // 72 dots per inch
    PutBe32(out, 0x00480000);
    PutBe16(out, direct ? 16 : 0);  // pixel type
    PutBe16(out, direct ? 32 : 8);  // pixel size
    PutBe16(out, direct ? 3 : 1);   // components
    PutBe16(out, 8);
    out.resize(out.size() + 12, 0);
    if (!direct) {
        PutBe32(out, 0);
        PutBe16(out, 0);
        // The table states its last index, 3 for four colours.
        PutBe16(out, static_cast<unsigned>(kPalette.size() - 1));
        for (std::size_t i = 0; i < kPalette.size(); ++i) {
            PutBe16(out, static_cast<unsigned>(i));
            // Palette channels are 16 bits wide here; times 257 repeats the byte in both halves,
            // so 250 becomes 0xFAFA and 255 becomes 0xFFFF.
            for (const std::uint8_t channel : kPalette[i])
                PutBe16(out, channel * 257U);
        }
    }
    for (const int side : {0, 0, kHeight, kWidth}) // the source rectangle
        PutBe16(out, static_cast<unsigned>(side));
    // When this differs in size from the source rectangle, the picture is drawn scaled.
    for (const int side : {0, 0, drawnHeight, drawnWidth}) // where it is drawn
        PutBe16(out, static_cast<unsigned>(side));
    PutBe16(out, 0); // copy mode
    for (int y = 0; y < kHeight; ++y) {
        if (direct) {
            // Rows of 16 bytes and more are packed: one literal run of the
            // red, green and blue planes.
            Put(out, {1 + 3 * kWidth, 3 * kWidth - 1});
            // The two bytes before the planes are the packed size, 13, and the literal run's
            // length less one, 11. The indexed rows below are under 8 bytes and so are stored
            // unpacked, with no size before them.
            for (std::size_t plane = 0; plane < 3; ++plane)
                for (int x = 0; x < kWidth; ++x)
                    Put(out, {TrueColour(x, y)[plane]});
        } else {
            for (int x = 0; x < kWidth; ++x)
                Put(out, {PaletteIndex(x, y)});
        }
    }
    // Opcodes in a version 2 picture start at even offsets, so the pixel data is evened out before
    // the end opcode.
    if (out.size() % 2 != 0)
        out.push_back(0);
    PutBe16(out, 0x00FF);
    return out;
}

Bytes Tiff(bool alpha)
{
    // libtiff writes to a file: one of our own, since tests run side by side.
    std::string path = ::testing::TempDir() + "/fixture-XXXXXX";
    // mkstemp writes the unique name into `path` itself. Its descriptor is closed because libtiff
    // opens the file again by name.
    const int fd = mkstemp(path.data());
    if (fd < 0)
        return {};
    close(fd);
    TIFF* const tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff) {
        std::remove(path.c_str());
        return {};
    }
    const std::uint16_t samples = alpha ? 4 : 3;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    if (alpha) {
        // Marks the fourth sample as alpha that the colours have not been multiplied by. The tag
        // takes a count and a pointer to that many values.
        const std::uint16_t kind = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &kind);
    }
    for (int y = 0; y < kHeight; ++y) {
        Bytes row;
        for (int x = 0; x < kWidth; ++x) {
            const auto rgb = TrueColour(x, y);
            Put(row, {rgb[0], rgb[1], rgb[2]});
            if (alpha)
                Put(row, {255});
        }
        TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0);
    }
    // Closing writes out the directory, so the file is complete only after this and must not be
    // read before.
    TIFFClose(tiff);
    Bytes out;
    if (std::FILE* const file = std::fopen(path.c_str(), "rb")) {
        std::uint8_t chunk[4096];
        std::size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
            out.insert(out.end(), chunk, chunk + got);
        std::fclose(file);
    }
    std::remove(path.c_str());
    return out;
}

namespace {

void SetAscii(ExifData* exif, ExifIfd ifd, ExifTag tag, const char* text)
{
    ExifEntry* const entry = exif_entry_new();
    // The entry must belong to a directory before it is initialised, because libexif takes the
    // byte order through that parent.
    exif_content_add_entry(exif->ifd[ifd], entry);
    exif_entry_initialize(entry, tag);
    // The initialised entry holds a date-sized buffer.
    std::memcpy(entry->data, text, std::min<std::size_t>(entry->size, std::strlen(text) + 1));
    // Drops only this function's reference; the directory holds its own and keeps the entry.
    exif_entry_unref(entry);
}

} // namespace

// A null date leaves its tag out, so a block can carry either date, both or neither.
Bytes ExifBlock(const char* digitized, const char* original)
{
    ExifData* const exif = exif_data_new();
    exif_data_set_byte_order(exif, EXIF_BYTE_ORDER_INTEL);
    if (digitized)
        SetAscii(exif, EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_DIGITIZED, digitized);
    if (original)
        SetAscii(exif, EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL, original);
    unsigned char* data = nullptr;
    unsigned int size = 0;
    exif_data_save_data(exif, &data, &size);
    // Copied so that the buffer libexif allocated can be freed here.
    Bytes block(data, data + size);
    std::free(data);
    exif_data_unref(exif);
    return block;
}

Bitmap32 Gradient(int width, int height)
{
    Bitmap32 bitmap;
    EXPECT_TRUE(bitmap.Create(width, height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* const pixel = bitmap.Pixel(x, y);
            // The division keeps the last column under 255: for a width of 256 it is 254.
            pixel[0] = static_cast<std::uint8_t>(x * 255 / width);
            pixel[1] = static_cast<std::uint8_t>(y * 255 / height);
            pixel[2] = 128;
        }
    return bitmap;
}

Bytes EncodeJpeg(const CLiveJpegEncoder& encoder, const Bitmap32& bitmap)
{
    std::size_t size = 0;
    const MallocBytes bytes = encoder.Encode(bitmap, size);
    EXPECT_TRUE(bytes);
    return Bytes(bytes.get(), bytes.get() + size);
}

Bytes TallGreyPng()
{
    // With its filter byte a row is 10 bytes, so 80,000,000 zero bytes are compressed into a file
    // that is small for its pixel count.
    return ZeroGreyPng(9, 8'000'000);
}

Bytes ZeroGreyPng(std::uint32_t width, std::uint32_t height)
{
    // One filter byte and `width` grey bytes a row. Zero stands for no filter, so one run of zeros
    // serves for both.
    const Bytes rows(static_cast<std::size_t>(width + 1) * height, 0);
    // The bound is the most zlib can need; compress2 replaces it with the size it used, and the
    // buffer is then cut to that.
    uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
    Bytes packed(packedSize);
    EXPECT_EQ(compress2(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()), 9), Z_OK);
    packed.resize(packedSize);
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const auto chunk = [&png](const char* kind, const Bytes& data) {
        PutBe32(png, static_cast<std::uint32_t>(data.size()));
        const std::size_t start = png.size();
        png.insert(png.end(), kind, kind + 4);
        png.insert(png.end(), data.begin(), data.end());
        // The checksum covers the chunk's name and data but not its length, so `start` is taken
        // after the length is written.
        PutBe32(png, static_cast<std::uint32_t>(crc32(0, png.data() + start, static_cast<uInt>(png.size() - start))));
    };
    Bytes header;
    PutBe32(header, width);
    PutBe32(header, height);
    // Eight bits a sample and colour type 0, grey, followed by the compression, filter and
    // interlace methods.
    header.insert(header.end(), {8, 0, 0, 0, 0});
    chunk("IHDR", header);
    chunk("IDAT", packed);
    chunk("IEND", {});
    return png;
}

} // namespace tulk::test
