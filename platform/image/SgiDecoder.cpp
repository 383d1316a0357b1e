#include "platform/image/SgiDecoder.h"

#include "platform/image/ByteReader.h"

#include <algorithm>
#include <vector>

namespace {

struct SgiHeader {
    bool rle = false;
    int width = 0;
    int height = 0;
    int channels = 0;
};

bool ReadSgiHeader(std::span<const std::uint8_t> bytes, SgiHeader& header)
{
    ByteReader in(bytes);
    if (in.U16Be() != 474)
        return false;
    header.rle = in.U8() == 1;
    const int sampleBytes = in.U8();
    const int dimension = in.U16Be();
    header.width = in.U16Be();
    header.height = in.U16Be();
    header.channels = dimension < 3 ? 1 : in.U16Be();
    return !in.Overran() && bytes.size() >= 512 && sampleBytes == 1 && dimension >= 1 && dimension <= 3
           && header.width > 0 && header.height > 0 && header.channels >= 1 && header.channels <= 4;
}

void SetSgiInfo(const SgiHeader& header, ImageInfo& info)
{
    info = ImageInfo{};
    info.type = ImageType::Sgi;
    info.width = header.width;
    info.height = header.height;
    info.grayscale = header.channels <= 2;
    info.hasAlpha = header.channels == 2 || header.channels == 4;
}

// One run-length coded row: a count byte (high bit: copy that many bytes,
// else repeat the next byte), zero ending the row.
bool ExpandRow(ByteReader& in, std::vector<std::uint8_t>& row)
{
    std::size_t at = 0;
    for (;;) {
        const std::uint8_t control = in.U8();
        const std::size_t count = control & 0x7FU;
        if (in.Overran())
            return false;
        if (count == 0)
            return true;
        if (at + count > row.size())
            return false;
        if (control & 0x80) {
            const auto literal = in.Take(count);
            if (in.Overran())
                return false;
            std::copy(literal.begin(), literal.end(), row.begin() + static_cast<std::ptrdiff_t>(at));
        } else {
            std::fill_n(row.begin() + static_cast<std::ptrdiff_t>(at), count, in.U8());
        }
        at += count;
    }
}

} // namespace

bool SgiDecoder::ReadInfo(std::span<const std::uint8_t> bytes, ImageInfo& info)
{
    SgiHeader header;
    if (!ReadSgiHeader(bytes, header))
        return false;
    SetSgiInfo(header, info);
    return true;
}

bool SgiDecoder::DecodePicture(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, Bitmap32& bitmap,
                               ImageInfo& info)
{
    bitmap.Clear();
    SgiHeader header;
    if (!ReadSgiHeader(bytes, header))
        return false;
    SetSgiInfo(header, info);
    // A run-length row takes its place in the offset table and a count byte
    // and a value for every run of at most 127, and ends with a zero: rows
    // whose table entries share their data make no more of it.
    const std::uint64_t rows = std::uint64_t(unsigned(header.height)) * unsigned(header.channels);
    const std::uint64_t runs = (std::uint64_t(unsigned(header.width)) + 126) / 127;
    const std::uint64_t least = header.rle ? rows * (8 + 2 * runs + 1) : rows * unsigned(header.width);
    if (least > bytes.size() - 512)
        return false;
    // The first channel writes every row (and alpha where no channel holds
    // it) as the data fills them; the others write into those rows.
    if (!bitmap.CreateZeroed(header.width, header.height, limits.maxPixels))
        return false;
    ByteReader table(bytes, 512);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(header.width));
    for (int channel = 0; channel < header.channels; ++channel) {
        // Grey fills B, G and R; grey with alpha and RGBA put alpha last.
        int target = 2 - channel;
        if (header.channels <= 2)
            target = channel == 0 ? -1 : 3;
        else if (channel == 3)
            target = 3;
        for (int y = 0; y < header.height; ++y) {
            const std::size_t index = static_cast<std::size_t>(channel) * unsigned(header.height) + unsigned(y);
            bool read = true;
            if (header.rle) {
                table.Seek(512 + index * 4);
                ByteReader in(bytes, table.U32Be());
                std::fill(row.begin(), row.end(), 0);
                read = !table.Overran() && ExpandRow(in, row);
            } else {
                ByteReader in(bytes, 512 + index * row.size());
                const auto raw = in.Take(row.size());
                read = !in.Overran();
                if (read)
                    std::copy(raw.begin(), raw.end(), row.begin());
            }
            if (!read) {
                bitmap.Clear();
                return false;
            }
            // Rows are stored bottom-up.
            std::uint8_t* pixel = bitmap.Row(header.height - 1 - y);
            for (const std::uint8_t value : row) {
                if (target < 0)
                    pixel[0] = pixel[1] = pixel[2] = value;
                else
                    pixel[target] = value;
                if (channel == 0 && !info.hasAlpha)
                    pixel[3] = 255;
                pixel += 4;
            }
        }
    }
    bitmap.SetHasAlpha(info.hasAlpha);
    return true;
}
