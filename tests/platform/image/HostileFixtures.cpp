/*
 * Builds small image files in memory, byte by byte, as input for the decoders. The JPEG builders
 * string segments between kStart and kEnd, with BitWriter packing the entropy-coded bits; the PNG
 * builders wrap zlib output in Chunk; the other formats are written field by field. Nothing is
 * kept between calls, so the same arguments give the same bytes. Many fields measure others
 * (lengths, offsets, counts), so a field added or resized means changing those too. zlib failures
 * are reported through EXPECT_EQ, so the builders belong inside a running test.
 */
#include "tests/platform/image/HostileFixtures.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include <zlib.h>

namespace tulk::test {

namespace {

void Append(Bytes& out, const Bytes& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

// ---- JPEG

Bytes Segment(std::uint8_t marker, const Bytes& payload)
{
    Bytes out{0xFF, marker};
    // The length counts its own two bytes but not the marker: the 65-byte quantisation payload
    // gives 67. It has 16 bits, so a payload may hold at most 65533 bytes.
    PutBe16(out, static_cast<unsigned>(payload.size() + 2));
    Append(out, payload);
    return out;
}

Bytes QuantisationTable()
{
    Bytes payload{0x00};
    // Table 0 with 8-bit entries, the one Frame names for each component. The divisors are 1
    // because zero is not a legal one.
    payload.insert(payload.end(), 64, 1);
    return Segment(0xDB, payload);
}

// A Huffman table: class and id, the count of codes of each length, symbols.
Bytes HuffmanTable(std::uint8_t classAndId, const std::vector<std::uint8_t>& counts,
                   const std::vector<std::uint8_t>& symbols)
{
    Bytes payload{classAndId};
    // The file holds sixteen counts, one for each code length from 1 to 16 bits. A shorter list is
    // filled out with zeros; a longer one would run past the end of lengths. The counts must add
    // up to the number of symbols.
    Bytes lengths(16, 0);
    std::copy(counts.begin(), counts.end(), lengths.begin());
    Append(payload, lengths);
    Append(payload, symbols);
    return Segment(0xC4, payload);
}

// The DC table of one code: '0' for a difference of zero.
Bytes ZeroDcTable()
{
    return HuffmanTable(0x00, {1}, {0x00});
}

// The AC table of the fifteen end-of-band runs EOB0..EOB14 as the 4-bit codes 0..14.
Bytes EndOfBandTable()
{
    std::vector<std::uint8_t> symbols;
    // The upper four bits hold n and the lower four stay zero. Codes of one length are given out
    // in order, so symbol n gets code n, which lets EndOfBandRuns write n itself as the code. The
    // sixteenth code, all ones, is not allowed in JPEG.
    for (std::uint8_t n = 0; n < 15; ++n)
        symbols.push_back(static_cast<std::uint8_t>(n << 4));
    return HuffmanTable(0x10, {0, 0, 0, 15}, symbols);
}

// Precision, height and width come first, then three bytes a component: an id counted from 1, 1 by
// 1 sampling and quantisation table 0. The side is a 16-bit field, so at most 65535. Equal
// sampling gives the components equal block counts, which the callers of Blocks rely on.
Bytes Frame(std::uint8_t marker, int side, int components)
{
    Bytes payload{8};
    PutBe16(payload, static_cast<unsigned>(side));
    PutBe16(payload, static_cast<unsigned>(side));
    payload.push_back(static_cast<std::uint8_t>(components));
    for (int c = 1; c <= components; ++c)
        payload.insert(payload.end(), {static_cast<std::uint8_t>(c), 0x11, 0});
    return Segment(marker, payload);
}

// Names components by the ids Frame gave them, each with DC and AC table 0. The range first to
// last says which coefficients the scan carries: 0 to 63 is a whole block, 0 to 0 the DC value, 1
// to 63 the AC values.
Bytes ScanHeader(const std::vector<int>& components, int first, int last)
{
    Bytes payload{static_cast<std::uint8_t>(components.size())};
    for (const int c : components)
        payload.insert(payload.end(), {static_cast<std::uint8_t>(c), 0x00});
    payload.insert(payload.end(), {static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(last), 0});
    return Segment(0xDA, payload);
}

// Entropy-coded bits, 0xFF bytes stuffed, the last byte padded with ones.
class BitWriter {
public:
    // Writes the low `count` bits of value, highest first. A count of zero writes nothing, which a
    // run of one block (EOB0) relies on.
    void Put(std::uint32_t value, int count)
    {
        for (int bit = count - 1; bit >= 0; --bit) {
            m_byte = static_cast<std::uint8_t>(static_cast<std::uint32_t>(m_byte) << 1 | (value >> bit & 1U));
            if (++m_bits == 8) {
                m_out.push_back(m_byte);
                // A bare 0xFF in the data would be read as the start of a marker.
                if (m_byte == 0xFF)
                    m_out.push_back(0);
                m_byte = 0;
                m_bits = 0;
            }
        }
    }
    Bytes Finish()
    {
        // Padding goes through Put, so a last byte that fills up to 0xFF is stuffed as well. The
        // buffer is then moved out, so a writer is finished once.
        while (m_bits != 0)
            Put(1, 1);
        return std::move(m_out);
    }

private:
    Bytes m_out;
    std::uint8_t m_byte = 0;
    int m_bits = 0;
};

// An AC scan's data: end-of-band runs (a 4-bit code n, then n bits) over `blocks` blocks.
Bytes EndOfBandRuns(std::uint64_t blocks)
{
    BitWriter bits;
    while (blocks > 0) {
        // The longest run is EOB14 with its 14 extra bits all set: 16384 + 16383 = 32767.
        const auto run = static_cast<std::uint32_t>(std::min<std::uint64_t>(blocks, 32767));
        int n = 0;
        // n ends as the position of the run's top bit; the bits below it follow the code. A run of
        // 100 gives n = 6 and 100 - 64 = 36, so 0110 then 100100, padded to the bytes 0x69 0x3F.
        while ((run >> (n + 1)) != 0)
            ++n;
        bits.Put(static_cast<std::uint32_t>(n), 4);
        bits.Put(run - (1U << n), n);
        blocks -= run;
    }
    return bits.Finish();
}

std::uint64_t Blocks(int side)
{
    // A partly covered block counts as a whole one: a side of 17 gives 3 a row, 9 in all.
    const auto perSide = static_cast<std::uint64_t>((side + 7) / 8);
    return perSide * perSide;
}

const Bytes kStart{0xFF, 0xD8};
const Bytes kEnd{0xFF, 0xD9};

// ---- PNG

Bytes Chunk(const char* type, const Bytes& data)
{
    Bytes out;
    PutBe32(out, static_cast<std::uint32_t>(data.size()));
    Bytes typed(type, type + 4);
    Append(typed, data);
    Append(out, typed);
    // The checksum covers type and data but not the length, so the two are joined first. The type
    // must have four characters.
    PutBe32(out, static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
    return out;
}

// Deflates the bytes without ending the stream, as a writer cut short leaves it.
Bytes DeflateUnfinished(const Bytes& plain)
{
    z_stream stream{};
    EXPECT_EQ(deflateInit(&stream, 9), Z_OK);
    // deflateBound is a limit for a stream finished in one call; a flush may add to it, hence the
    // spare bytes.
    Bytes out(deflateBound(&stream, static_cast<uLong>(plain.size())) + 64);
    stream.next_in = const_cast<Bytef*>(plain.data());
    stream.avail_in = static_cast<uInt>(plain.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    // The flush pushes out all the input up to a byte boundary but writes no final block, so a
    // reader gets every row and then finds the stream still open.
    EXPECT_EQ(deflate(&stream, Z_SYNC_FLUSH), Z_OK);
    out.resize(stream.total_out);
    // This frees the state but reports Z_DATA_ERROR for a stream dropped before its end, so the
    // result cannot be held to Z_OK.
    deflateEnd(&stream);
    return out;
}

} // namespace

Bytes ArithmeticJpegWithoutData(int side, int components, bool progressive)
{
    Bytes out = kStart;
    Append(out, QuantisationTable());
    Append(out, Frame(progressive ? 0xCA : 0xC9, side, components));
    std::vector<int> all;
    for (int c = 1; c <= components; ++c)
        all.push_back(c);
    // A progressive scan may not mix DC and AC values, and only a DC scan may cover several
    // components, so that form stops at coefficient 0.
    Append(out, ScanHeader(all, 0, progressive ? 0 : 63));
    Append(out, kEnd);
    return out;
}

Bytes ProgressiveJpegOfEndOfBandRuns(int side, int components)
{
    Bytes out = kStart;
    Append(out, QuantisationTable());
    Append(out, Frame(0xC2, side, components));
    Append(out, EndOfBandTable());
    // One list serves every component, as their block counts match. A side of 8000 has 1,000,000
    // blocks: 30 runs of 32767 and one of 16990, each 18 bits, so 558 bits before stuffing and
    // padding.
    const Bytes runs = EndOfBandRuns(Blocks(side));
    for (int c = 1; c <= components; ++c) {
        Append(out, ScanHeader({c}, 1, 63));
        Append(out, runs);
    }
    Append(out, kEnd);
    return out;
}

Bytes ProgressiveJpegOfManyScans(int side, int scans)
{
    Bytes out = kStart;
    Append(out, QuantisationTable());
    Append(out, Frame(0xC2, side, 1));
    Append(out, ZeroDcTable());
    Append(out, EndOfBandTable());
    BitWriter dc;
    // The zero bit is the only code in ZeroDcTable, so this scan costs one bit a block: 125,000
    // bytes for a side of 8000.
    for (std::uint64_t block = 0; block < Blocks(side); ++block)
        dc.Put(0, 1);
    Append(out, ScanHeader({1}, 0, 0));
    Append(out, dc.Finish());
    Bytes scan = ScanHeader({1}, 1, 63);
    Append(scan, EndOfBandRuns(Blocks(side)));
    for (int n = 0; n < scans; ++n)
        Append(out, scan);
    Append(out, kEnd);
    return out;
}

Bytes JpegHeaderOnly(int side)
{
    Bytes out = kStart;
    Append(out, QuantisationTable());
    Append(out, Frame(0xC0, side, 1));
    Append(out, ZeroDcTable());
    Append(out, EndOfBandTable());
    Append(out, ScanHeader({1}, 0, 63));
    Append(out, kEnd);
    return out;
}

Bytes PngOfFirstPassOnly(int side, bool incompressible)
{
    // The first interlace pass takes every eighth pixel of every eighth row, rounded up: a side of
    // 1000 gives 125 rows of 125 pixels, 15,750 bytes with the filter bytes.
    const std::size_t passSide = static_cast<std::size_t>((side + 7) / 8);
    Bytes rows;
    std::uint32_t seed = 12345;
    for (std::size_t y = 0; y < passSide; ++y) {
        rows.push_back(0); // no filter
        for (std::size_t x = 0; x < passSide; ++x) {
            // The fixed seed and wrapping 32-bit arithmetic repeat the same bytes on every run.
            // The top byte is used because the low bits of such a generator have short cycles.
            seed = seed * 1103515245U + 12345U;
            rows.push_back(incompressible ? static_cast<std::uint8_t>(seed >> 24) : 0);
        }
    }
    Bytes header;
    PutBe32(header, static_cast<std::uint32_t>(side));
    PutBe32(header, static_cast<std::uint32_t>(side));
    header.insert(header.end(), {8, 0, 0, 0, 1}); // 8-bit grey, interlaced
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Append(out, Chunk("IHDR", header));
    Append(out, Chunk("IDAT", DeflateUnfinished(rows)));
    Append(out, Chunk("IEND", {}));
    return out;
}

Bytes PngOfInflatingText(int chunks, std::size_t inflated)
{
    const Bytes zeros(inflated, 0);
    uLongf packedSize = compressBound(static_cast<uLong>(zeros.size()));
    Bytes packed(packedSize);
    // packedSize goes in as the room available and comes back as the length used, so the buffer is
    // cut to it below.
    EXPECT_EQ(compress2(packed.data(), &packedSize, zeros.data(), static_cast<uLong>(zeros.size()), 9), Z_OK);
    packed.resize(packedSize);
    Bytes text{'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0}; // keyword, then deflate
    Append(text, packed);
    Bytes header;
    PutBe32(header, 1);
    PutBe32(header, 1);
    header.insert(header.end(), {8, 0, 0, 0, 0});
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Append(out, Chunk("IHDR", header));
    // The text stands before the image data, so a reader going through the file in order meets
    // every chunk of it before the pixel.
    for (int n = 0; n < chunks; ++n)
        Append(out, Chunk("zTXt", text));
    const Bytes row{0, 0x80};
    uLongf rowSize = compressBound(2);
    Bytes rowPacked(rowSize);
    EXPECT_EQ(compress2(rowPacked.data(), &rowSize, row.data(), 2, 9), Z_OK);
    rowPacked.resize(rowSize);
    Append(out, Chunk("IDAT", rowPacked));
    Append(out, Chunk("IEND", {}));
    return out;
}

Bytes WmfFrameOnly(int side)
{
    Bytes out;
    PutLe32(out, 0x9AC6CDD7);
    PutLe16(out, 0);
    // These are signed 16-bit fields, so the side may be at most 32767.
    for (const int value : {0, 0, side, side}) // the frame
        PutLe16(out, static_cast<unsigned>(value));
    PutLe16(out, 96); // units an inch
    PutLe32(out, 0);
    PutLe16(out, 0);
    for (const unsigned value : {1U, 9U, 0x300U}) // the metafile header
        PutLe16(out, value);
    // Sizes here count 16-bit words: 9 of header and 3 of end record make 12, and the largest
    // record is that same 3.
    PutLe32(out, 12);
    PutLe16(out, 0);
    PutLe32(out, 3);
    PutLe16(out, 0);
    PutLe32(out, 3); // the end record
    PutLe16(out, 0);
    return out;
}

Bytes EmfStretchedPixel(int side, int pixels)
{
    Bytes out;
    PutLe32(out, 1);
    PutLe32(out, 108);
    for (const int value : {0, 0, side - 1, side - 1, 0, 0, 1, 1}) // bounds, frame
        PutLe32(out, static_cast<std::uint32_t>(value));
    Append(out, {' ', 'E', 'M', 'F'});
    for (const std::uint32_t value : {0x10000U, 0U, 3U})
        PutLe32(out, value);
    out.resize(108, 0);
    for (int record = 0; record < pixels; ++record) {
        // Bytes before the bitmap: type and size, ten values, six values, then the destination
        // size, 8 + 40 + 24 + 8 = 80. The bitmap header therefore starts at 80, its pixel at 120,
        // and the record is 124 bytes long.
        const std::uint32_t fixed = 80;
        PutLe32(out, 81); // StretchDIBits
        PutLe32(out, fixed + 40 + 4);
        for (const int value : {0, 0, side - 1, side - 1, 0, 0, 0, 0, 1, 1}) // bounds, destination, source
            PutLe32(out, static_cast<std::uint32_t>(value));
        for (const std::uint32_t value : {fixed, 40U, fixed + 40, 4U, 0U, 0x00CC0020U})
            PutLe32(out, value);
        PutLe32(out, static_cast<std::uint32_t>(side));
        PutLe32(out, static_cast<std::uint32_t>(side));
        for (const std::uint32_t value : {40U, 1U, 1U}) // the bitmap's header: 1 by 1
            PutLe32(out, value);
        PutLe16(out, 1);
        PutLe16(out, 32);
        for (const std::uint32_t value : {0U, 4U, 0U, 0U, 0U, 0U})
            PutLe32(out, value);
        out.insert(out.end(), {kStretchedPixel[2], kStretchedPixel[1], kStretchedPixel[0], 0});
    }
    for (const std::uint32_t value : {14U, 20U, 0U, 0U, 20U})
        PutLe32(out, value);
    return out;
}

Bytes PictFrameOnly(int side)
{
    Bytes out(512, 0);
    PutBe16(out, 0);
    // Centred on zero, a side of up to 65534 fits signed 16-bit coordinates. The mask keeps the
    // low half of a negative value: -1000 is written as 0xFC18. An odd side comes out one smaller.
    const int half = side / 2;
    for (const int value : {-half, -half, half, half})
        PutBe16(out, static_cast<unsigned>(value) & 0xFFFF);
    PutBe16(out, 0x0011);
    PutBe16(out, 0x02FF);
    PutBe16(out, 0x0C00);
    out.insert(out.end(), 24, 0);
    PutBe16(out, 0x00FF);
    return out;
}

Bytes TgaRunsOfOnePixel(int side)
{
    Bytes out{0, 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    PutLe16(out, static_cast<unsigned>(side));
    PutLe16(out, static_cast<unsigned>(side));
    out.insert(out.end(), {8, 0x20});
    // The zeros read in pairs: a packet header for one raw pixel, then the pixel. A side of 256
    // gets 512 bytes, so 256 pixels of the 65,536 claimed.
    out.insert(out.end(), static_cast<std::size_t>(side) * static_cast<std::size_t>(side) / 128, 0);
    return out;
}

Bytes PsdOfNoOpRuns(int side)
{
    Bytes out{'8', 'B', 'P', 'S'};
    PutBe16(out, 1);
    out.insert(out.end(), 6, 0);
    PutBe16(out, 1); // one channel
    PutBe32(out, static_cast<std::uint32_t>(side));
    PutBe32(out, static_cast<std::uint32_t>(side));
    PutBe16(out, 8);
    PutBe16(out, 1); // grey
    for (int section = 0; section < 3; ++section)
        PutBe32(out, 0);
    PutBe16(out, 1); // PackBits
    // A PackBits run covers at most 128 pixels in two bytes, so this is the shortest a full row
    // could be. A side of 300 gives 3 runs, 6 bytes a row and, with the 16 spare, 1,816 bytes, all
    // of them no-ops that yield no pixel.
    const std::size_t runs = (static_cast<std::size_t>(side) + 127) / 128;
    for (int row = 0; row < side; ++row)
        PutBe16(out, static_cast<unsigned>(2 * runs));
    out.insert(out.end(), 2 * runs * static_cast<std::size_t>(side) + 16, 0x80);
    return out;
}

Bytes TiffOfSharedStrips(int side)
{
    constexpr int kRows = 16;
    const auto strips = static_cast<std::uint32_t>((side + kRows - 1) / kRows);
    const Bytes plain(static_cast<std::size_t>(side) * kRows, 0);
    uLongf packedSize = compressBound(static_cast<uLong>(plain.size()));
    Bytes packed(packedSize);
    EXPECT_EQ(compress2(packed.data(), &packedSize, plain.data(), static_cast<uLong>(plain.size()), 9), Z_OK);
    packed.resize(packedSize);
    constexpr std::uint32_t kEntries = 10;
    // Header, entry count, entries and the next-directory link take 134 bytes, then come both
    // lists and the data: a side of 100 has 7 strips, with offsets at 134, counts at 162, data at
    // 190. The side must be above 16, as a list of one LONG is held in the field itself.
    const std::uint32_t offsetsAt = 8 + 2 + 12 * kEntries + 4;
    const std::uint32_t countsAt = offsetsAt + 4 * strips;
    const std::uint32_t dataAt = countsAt + 4 * strips;
    // TIFF wants the tags in rising order, so a new field goes in by number and kEntries grows
    // with it.
    const std::pair<unsigned, std::uint32_t> fields[kEntries] = {
        {256, static_cast<std::uint32_t>(side)}, {257, static_cast<std::uint32_t>(side)}, {258, 8}, {259, 8}, {262, 1},
        {273, offsetsAt}, {277, 1}, {278, kRows}, {279, countsAt}, {284, 1}};
    Bytes out{'I', 'I', 42, 0};
    PutLe32(out, 8);
    PutLe16(out, kEntries);
    for (const auto& [tag, value] : fields) {
        const bool list = tag == 273 || tag == 279;
        PutLe16(out, tag);
        PutLe16(out, 4); // LONG
        PutLe32(out, list ? strips : 1);
        PutLe32(out, value);
    }
    PutLe32(out, 0);
    for (std::uint32_t i = 0; i < strips; ++i)
        PutLe32(out, dataAt);
    for (std::uint32_t i = 0; i < strips; ++i)
        PutLe32(out, static_cast<std::uint32_t>(packed.size()));
    Append(out, packed);
    return out;
}

} // namespace tulk::test
