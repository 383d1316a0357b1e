/*
 * Writes the JPEGs the imaging tests read, red on the left half and blue on the right, through the
 * program's encoder or as CMYK through libjpeg, and picks a quantiser out of encoded bytes. A
 * failed ASSERT leaves only the writer itself, so the calling test runs on.
 */
#include "tests/imaging/TestJpeg.h"

#include "platform/image/LiveJpegEncoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

#include <jpeglib.h>

namespace tulk::test {

void WriteTestJpeg(const std::filesystem::path& path, int width, int height)
{
    Bitmap32 bitmap;
    ASSERT_TRUE(bitmap.Create(width, height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* const pixel = bitmap.Pixel(x, y);
            // Integer division gives an odd middle column to blue: at width 5 columns 0 and 1 are
            // red.
            const bool left = x < width / 2;
            pixel[0] = left ? 0 : 255; // blue
            pixel[1] = 0;
            pixel[2] = left ? 255 : 0; // red
            pixel[3] = 255;
        }
    }
    std::size_t size = 0;
    CLiveJpegEncoder encoder;
    encoder.SetQuality(90);
    const MallocBytes bytes = encoder.Encode(bitmap, size);
    ASSERT_TRUE(bytes);
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.get()), static_cast<std::streamsize>(size));
    ASSERT_TRUE(file.good());
}

void WriteCmykTestJpeg(const std::filesystem::path& path, int width, int height)
{
    std::FILE* const file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    jpeg_error_mgr error{};
    jpeg_compress_struct info{};
    // Set before jpeg_create_compress, which already reports errors through it.
    info.err = jpeg_std_error(&error); // the test's own pictures never fail
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    // Picks the file's colour space from in_color_space, so that field must be set first.
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    // Red is magenta and yellow ink, blue cyan and magenta; no black.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 4);
    for (int x = 0; x < width; ++x) {
        const bool left = x < width / 2;
        const std::uint8_t ink[4] = {left ? std::uint8_t{0} : std::uint8_t{255}, 255,
                                     left ? std::uint8_t{255} : std::uint8_t{0}, 0};
        // Samples are stored inverted, 255 meaning no ink: red's 0, 255, 255, 0 becomes 255, 0, 0,
        // 255.
        for (std::size_t c = 0; c < 4; ++c)
            row[static_cast<std::size_t>(x) * 4 + c] = static_cast<std::uint8_t>(255 - ink[c]);
    }
    // All rows are alike, so one buffer serves; each write advances next_scanline, which ends the
    // loop.
    while (info.next_scanline < info.image_height) {
        JSAMPROW samples = row.data();
        (void)jpeg_write_scanlines(&info, &samples, 1);
    }
    // Writes out the remaining data, so the file is closed only afterwards.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

int FirstLuminanceQuantiser(const void* bytes, std::size_t size)
{
    const auto* const data = static_cast<const std::uint8_t*>(bytes);
    // Marker FF DB, two length bytes, then precision and table number 0.
    for (std::size_t at = 0; at + 5 < size; ++at) {
        if (data[at] == 0xFF && data[at + 1] == 0xDB && data[at + 4] == 0x00)
            return data[at + 5];
    }
    // No such table was found; a buffer under six bytes ends here without being read.
    return -1;
}

} // namespace tulk::test
