/*
 * Builds JPEG bytes of a chosen size in memory and can write them to a file. For a baseline
 * picture, Encode compresses a strip two block rows high, and MakeLargeJpeg cuts out the headers
 * and the first row's coded data, patches the height and repeats that data down the picture. This
 * works because a restart marker resets the decoder's prediction, so a coded row does not depend
 * on the row above it. A progressive picture spreads its data over several scans and cannot be
 * spliced this way.
 */
#include "tests/support/LargeJpeg.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

#include <jpeglib.h>

namespace tulk::test {

namespace {

constexpr int kStripRows = 16; // one row of 4:2:0 blocks

// The strip's pixels: RGB rows.
std::vector<std::uint8_t> StripPixels(int width)
{
    // A fixed seed gives the same noise on each run.
    std::mt19937 noise(7);
    std::uniform_int_distribution<int> grain(-12, 12);
    const auto stride = static_cast<std::size_t>(width) * 3;
    std::vector<std::uint8_t> rgb(stride * kStripRows);
    for (int y = 0; y < kStripRows; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* const pixel = &rgb[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 3];
            // Rises from 40 to at most 199, so no channel leaves 0 to 255 in the casts: red peaks
            // at 199 + 12 + 20 = 231.
            const int base = 40 + (x * 160) / width;
            pixel[0] = static_cast<std::uint8_t>(base + grain(noise) + 20);
            pixel[1] = static_cast<std::uint8_t>(base + grain(noise));
            pixel[2] = static_cast<std::uint8_t>(200 - base / 2 + grain(noise));
        }
    }
    return rgb;
}

// Rows of the strip's pixels, over and over: two rows of blocks with a
// restart between them, or a whole progressive picture.
std::vector<std::uint8_t> Encode(int width, int height, bool progressive)
{
    const auto stride = static_cast<std::size_t>(width) * 3;
    std::vector<std::uint8_t> rgb = StripPixels(width);
    jpeg_error_mgr error{};
    jpeg_compress_struct info{};
    info.err = jpeg_std_error(&error); // the test's own pictures never fail
    jpeg_create_compress(&info);
    // Starting from null makes the library allocate the buffer; destroying the compressor does not
    // free it, so it is freed here after the copy.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    if (progressive)
        jpeg_simple_progression(&info);
    else
        info.restart_in_rows = 1;
    jpeg_start_compress(&info, TRUE);
    for (int y = 0; y < height; ++y) {
        JSAMPROW row = &rgb[static_cast<std::size_t>(y % kStripRows) * stride];
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<std::uint8_t> bytes(out, out + size);
    std::free(out);
    return bytes;
}

} // namespace

std::vector<std::uint8_t> MakeLargeJpeg(int width, int height, bool progressive)
{
    if (width <= 0 || height <= 0 || height % kStripRows != 0)
        throw std::invalid_argument("a large JPEG's height is a multiple of 16");
    if (progressive)
        return Encode(width, height, true);
    // Two rows are needed because a restart marker stands between rows: a single row would have
    // none to mark its end.
    const std::vector<std::uint8_t> strip = Encode(width, 2 * kStripRows, false);
    // The headers up to the scan's data, the first row of blocks' data (up
    // to its restart marker), and the frame's height to patch.
    std::size_t frame = 0;
    std::size_t data = 0;
    // Starts after the two-byte start marker. A segment's length counts its own two bytes but not
    // its marker, hence the step of 2 + length.
    for (std::size_t at = 2; at + 4 <= strip.size() && data == 0;) {
        const std::uint8_t marker = strip[at + 1];
        const std::size_t length = static_cast<std::size_t>(strip[at + 2] << 8 | strip[at + 3]);
        if (marker == 0xC0)
            frame = at;
        if (marker == 0xDA)
            data = at + 2 + length;
        at += 2 + length;
    }
    // Within coded data a 0xFF byte is followed by a stuffed zero, so FF D0 can only be the first
    // restart marker.
    std::size_t restart = data;
    while (restart + 1 < strip.size() && !(strip[restart] == 0xFF && strip[restart + 1] == 0xD0))
        ++restart;
    if (frame == 0 || data == 0 || restart + 1 >= strip.size())
        throw std::runtime_error("the strip has no frame, scan or restart");
    const std::size_t rows = static_cast<std::size_t>(height / kStripRows);
    const std::size_t rowBytes = restart - data;
    std::vector<std::uint8_t> jpeg;
    jpeg.reserve(data + rows * (rowBytes + 2) + 2);
    jpeg.insert(jpeg.end(), strip.begin(), strip.begin() + static_cast<std::ptrdiff_t>(data));
    // The height follows the marker, the length and one precision byte, high byte first: 4000 is
    // written as 0F A0.
    jpeg[frame + 5] = static_cast<std::uint8_t>(height >> 8);
    jpeg[frame + 6] = static_cast<std::uint8_t>(height & 0xFF);
    for (std::size_t row = 0; row < rows; ++row) {
        if (row > 0) {
            jpeg.push_back(0xFF);
            // Restart markers cycle through eight values: row 1 gets D0, row 8 gets D7 and row 9
            // gets D0 again.
            jpeg.push_back(static_cast<std::uint8_t>(0xD0 + (row - 1) % 8));
        }
        jpeg.insert(jpeg.end(), strip.begin() + static_cast<std::ptrdiff_t>(data),
                    strip.begin() + static_cast<std::ptrdiff_t>(restart));
    }
    jpeg.push_back(0xFF);
    jpeg.push_back(0xD9);
    return jpeg;
}

void WriteLargeJpeg(const std::filesystem::path& path, int width, int height, bool progressive)
{
    const std::vector<std::uint8_t> bytes = MakeLargeJpeg(width, height, progressive);
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file)
        throw std::runtime_error("cannot write " + path.string());
}

} // namespace tulk::test
