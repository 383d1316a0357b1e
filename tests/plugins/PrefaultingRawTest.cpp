#include "plugins/darkroom/PrefaultingRaw.h"
#include "tests/support/DngWriter.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace {

// What LibRaw made of the picture, as the plug-in asks for it: camera white
// balance, linear interpolation, 8 bits.
std::vector<std::uint8_t> Processed(LibRaw& raw, bool half)
{
    raw.imgdata.params.use_camera_wb = 1;
    raw.imgdata.params.output_bps = 8;
    raw.imgdata.params.user_qual = 0;
    raw.imgdata.params.half_size = half ? 1 : 0;
    if (raw.unpack() != LIBRAW_SUCCESS || raw.dcraw_process() != LIBRAW_SUCCESS)
        return {};
    int status = 0;
    libraw_processed_image_t* image = raw.dcraw_make_mem_image(&status);
    if (!image)
        return {};
    std::vector<std::uint8_t> bytes(image->data, image->data + image->data_size);
    LibRaw::dcraw_clear_mem(image);
    return bytes;
}

// The sensor data (8.8 MB) and the working picture (35 MB full, 8.8 MB
// half) are both large enough to be mapped ahead: the mapping must leave
// what LibRaw decodes exactly as LibRaw decodes it on its own.
TEST(PrefaultingRaw, DecodesLargePicturesAsLibRawDoes)
{
    tulk::test::TempHome folder(false);
    const auto path = folder.path() / "large.dng";
    ASSERT_TRUE(tulk::test::WriteSyntheticDng(path, 2100, 2100));
    std::ifstream file(path, std::ios::binary);
    std::vector<std::uint8_t> picture(std::istreambuf_iterator<char>(file), {});
    for (const bool half : {false, true}) {
        const auto plain = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
        ASSERT_EQ(plain->open_buffer(picture.data(), picture.size()), LIBRAW_SUCCESS);
        const std::vector<std::uint8_t> expected = Processed(*plain, half);
        ASSERT_EQ(expected.size(), (half ? 1050u * 1050 : 2100u * 2100) * 3) << half;

        const auto mapped = std::make_unique<PrefaultingRaw>(picture.data(), picture.size());
        ASSERT_EQ(mapped->Open(), LIBRAW_SUCCESS);
        EXPECT_TRUE(Processed(*mapped, half) == expected) << "half size: " << half;
    }
}

} // namespace
