/*
 * Decodes the merged picture of a Photoshop file, stored one whole channel after another, into
 * BGRA. ReadPsdHeader checks the fixed fields and steps over the sections before the pixel data;
 * ReadInfo needs no more than that. DecodePicture then reads the compression word at dataStart and
 * makes one pass over the bitmap for each channel it uses, filling one byte of every pixel, or
 * three for grey. A single reader runs through the data, so channels and rows must be taken in
 * file order.
 */
#include "platform/image/PsdDecoder.h"

#include "platform/image/ByteReader.h"
#include "platform/image/PackBits.h"

#include <vector>

namespace {

constexpr int kGrey = 1;
constexpr int kRgbMode = 3;

struct PsdHeader {
    int channels = 0;
    int width = 0;
    int height = 0;
    int mode = 0;
    std::size_t dataStart = 0;
};

bool ReadPsdHeader(std::span<const std::uint8_t> bytes, PsdHeader& header)
{
    ByteReader in(bytes);
    if (in.U32Be() != 0x38425053 || in.U16Be() != 1) // "8BPS", version 1
        return false;
    in.Skip(6);
    header.channels = in.U16Be();
    const std::uint32_t height = in.U32Be();
    const std::uint32_t width = in.U32Be();
    const int depth = in.U16Be();
    header.mode = in.U16Be();
    // Each section is a 32-bit length followed by that many bytes, so after the three the reader
    // stands at the compression word.
    for (int section = 0; section < 3; ++section) // colour data, resources, layers
        in.Skip(in.U32Be());
    header.dataStart = in.Position();
    // Tested while still unsigned, so the casts to int below cannot turn negative.
    if (width == 0 || height == 0 || width > 300000 || height > 300000)
        return false;
    header.width = static_cast<int>(width);
    header.height = static_cast<int>(height);
    const int colours = header.mode == kRgbMode ? 3 : 1;
    // The reads above are not tested one by one; Overran answers for them here, before the caller
    // uses any field.
    return !in.Overran() && depth == 8 && (header.mode == kGrey || header.mode == kRgbMode)
           && header.channels >= colours && header.channels <= 56;
}

void SetPsdInfo(const PsdHeader& header, ImageInfo& info)
{
    info = ImageInfo{};
    info.type = ImageType::Psd;
    info.width = header.width;
    info.height = header.height;
    info.grayscale = header.mode == kGrey;
    // The first channel beyond the colours is taken as alpha.
    info.hasAlpha = header.channels > (header.mode == kRgbMode ? 3 : 1);
}

} // namespace

bool PsdDecoder::ReadInfo(std::span<const std::uint8_t> bytes, ImageInfo& info)
{
    PsdHeader header;
    if (!ReadPsdHeader(bytes, header))
        return false;
    SetPsdInfo(header, info);
    return true;
}

bool PsdDecoder::DecodePicture(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, Bitmap32& bitmap,
                               ImageInfo& info)
{
    bitmap.Clear();
    PsdHeader header;
    if (!ReadPsdHeader(bytes, header))
        return false;
    SetPsdInfo(header, info);
    ByteReader in(bytes, header.dataStart);
    const int compression = in.U16Be();
    // Further channels are ignored: an RGB file with five channels has four read.
    const int used = header.mode == kRgbMode ? (info.hasAlpha ? 4 : 3) : (info.hasAlpha ? 2 : 1);
    const std::uint64_t plane = std::uint64_t(unsigned(header.width)) * unsigned(header.height);
    // Raw planes must be there in full; PackBits needs a byte count per row
    // and two bytes for every run of at most 128 in the rows it reads.
    const std::uint64_t runs = (std::uint64_t(unsigned(header.width)) + 127) / 128;
    // For 300 x 200 RGB without alpha, raw data needs 60000 * 3 = 180000 bytes. PackBits has 3
    // runs a row, so 1200 bytes of counts and 3600 of runs, 4800 in all.
    const std::uint64_t least = compression == 0
                                    ? plane * unsigned(used)
                                    : std::uint64_t{2} * unsigned(header.height) * unsigned(header.channels)
                                          + 2 * runs * unsigned(header.height) * unsigned(used);
    if ((compression != 0 && compression != 1) || least > in.Remaining())
        return false;
    // The first channel writes every row (and alpha where no channel holds
    // it) as the data fills them; the others write into those rows.
    if (!bitmap.CreateZeroed(header.width, header.height, limits.maxPixels))
        return false;
    // The row counts cover every channel, the ignored ones too, so skipping header.channels and
    // not used lands on the first row's data.
    if (compression == 1)
        in.Skip(std::size_t{2} * unsigned(header.height) * unsigned(header.channels));
    // Target byte of each channel: grey fills B, G and R.
    const int targets[4] = {header.mode == kRgbMode ? 2 : -1, 1, 0, 3};
    std::vector<std::uint8_t> row(static_cast<std::size_t>(header.width));
    for (int channel = 0; channel < used; ++channel) {
        // RGB channels 0 to 3 go to bytes 2, 1, 0 and 3. Grey has -1 for its first channel,
        // meaning all three colour bytes, and 3 for alpha.
        const int target = header.mode == kRgbMode ? targets[channel] : (channel == 0 ? -1 : 3);
        for (int y = 0; y < header.height; ++y) {
            bool read = true;
            if (compression == 0) {
                const auto raw = in.Take(row.size());
                // The bytes are copied only once the reader confirms that the whole row was there.
                read = !in.Overran();
                if (read)
                    std::copy(raw.begin(), raw.end(), row.begin());
            } else {
                read = UnpackBits(in, row);
            }
            if (!read) {
                bitmap.Clear();
                return false;
            }
            std::uint8_t* pixel = bitmap.Row(y);
            for (const std::uint8_t value : row) {
                if (target < 0)
                    pixel[0] = pixel[1] = pixel[2] = value;
                else
                    pixel[target] = value;
                // One pass is enough to make the picture opaque; with alpha, the last channel read
                // fills this byte instead.
                if (channel == 0 && !info.hasAlpha)
                    pixel[3] = 255;
                pixel += 4;
            }
        }
    }
    bitmap.SetHasAlpha(info.hasAlpha);
    return true;
}
