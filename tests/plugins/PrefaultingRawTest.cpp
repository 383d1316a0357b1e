#include "plugins/darkroom/PrefaultingRaw.h"
#include "fuzz/bodies/raw/RawFuzzBody.h"
#include "plugins/darkroom/RawDecoder.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/DngWriter.h"
#include "tests/support/FuzzCorpus.h"
#include "tests/support/HostileBudget.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cstring>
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

// A picture whose directory claims a sensor of 6000 x 6000 (72 MB of sensor
// data) over the 8 KB of a 64 x 64 one: only what the file can fill is
// mapped ahead, and the decode fails when the data runs out.
TEST(PrefaultingRaw, AHugeSensorClaimedOverAFewBytesIsNotMappedAhead)
{
    tulk::test::TempHome folder(false);
    const auto path = folder.path() / "small.dng";
    ASSERT_TRUE(tulk::test::WriteSyntheticDng(path, 64, 64));
    std::ifstream file(path, std::ios::binary);
    std::vector<std::uint8_t> picture(std::istreambuf_iterator<char>(file), {});
    ASSERT_EQ(picture[0], 'I'); // little-endian, as this machine writes it
    std::uint32_t directory = 0;
    std::memcpy(&directory, picture.data() + 4, 4);
    std::uint16_t entries = 0;
    std::memcpy(&entries, picture.data() + directory, 2);
    int patched = 0;
    for (std::uint16_t i = 0; i < entries; ++i) {
        std::uint8_t* const entry = picture.data() + directory + 2 + 12 * i;
        std::uint16_t tag = 0;
        std::uint16_t type = 0;
        std::memcpy(&tag, entry, 2);
        std::memcpy(&type, entry + 2, 2);
        if (tag == 256 || tag == 257) { // the width and the height
            const std::uint32_t side = 6000;
            std::memcpy(entry + 8, &side, type == 3 ? 2 : 4);
            ++patched;
        }
    }
    ASSERT_EQ(patched, 2);
    RawSizes sizes;
    ASSERT_TRUE(IdentifyRaw(picture.data(), picture.size(), sizes));
    ASSERT_EQ(sizes.width, 6000u);
    bool decoded = true;
    const std::uint64_t cost = tulk::test::PeakMemoryGrowth([&] {
        std::vector<std::uint8_t> output;
        decoded = RunRawDecoder(
            picture.data(), picture.size(), kRawHalf,
            [&](std::size_t bytes) {
                output.resize(bytes);
                return output.data();
            },
            2999, 2999);
    });
    EXPECT_FALSE(decoded);
    EXPECT_LT(cost, std::uint64_t{24} << 20);
}

// A lossless-JPEG picture whose directory claims a sensor of 16000 x 16000
// over the few kilobytes of a 64 x 64 one: the decoder's coding spends at
// least a bit on each value, so the file cannot fill the sensor, and the
// decode is refused before anything is unpacked or processed.
TEST(PrefaultingRaw, ALosslessJpegSensorClaimedOverAFewBytesIsNotDecoded)
{
    tulk::test::TempHome folder(false);
    const auto path = folder.path() / "claims.dng";
    ASSERT_TRUE(tulk::test::WriteSyntheticDng(path, 64, 64));
    std::ifstream file(path, std::ios::binary);
    std::vector<std::uint8_t> picture(std::istreambuf_iterator<char>(file), {});
    std::uint32_t directory = 0;
    std::memcpy(&directory, picture.data() + 4, 4);
    std::uint16_t entries = 0;
    std::memcpy(&entries, picture.data() + directory, 2);
    int patched = 0;
    for (std::uint16_t i = 0; i < entries; ++i) {
        std::uint8_t* const entry = picture.data() + directory + 2 + 12 * i;
        std::uint16_t tag = 0;
        std::uint16_t type = 0;
        std::memcpy(&tag, entry, 2);
        std::memcpy(&type, entry + 2, 2);
        // The width, the height and the rows of a strip; the compression.
        const std::uint32_t value = tag == 259 ? 7 : 16000;
        if (tag == 256 || tag == 257 || tag == 278 || tag == 259) {
            std::memcpy(entry + 8, &value, type == 3 ? 2 : 4);
            ++patched;
        }
    }
    ASSERT_EQ(patched, 4);
    RawSizes sizes;
    ASSERT_TRUE(IdentifyRaw(picture.data(), picture.size(), sizes));
    ASSERT_EQ(sizes.width, 16000u);
    for (const unsigned flags : {0u, unsigned{kRawHalf}}) {
        bool decoded = true;
        const std::uint64_t cost = tulk::test::PeakMemoryGrowth([&] {
            std::vector<std::uint8_t> output;
            decoded = RunRawDecoder(
                picture.data(), picture.size(), flags,
                [&](std::size_t bytes) {
                    output.resize(bytes);
                    return output.data();
                },
                flags ? 7999 : 15998, flags ? 7999 : 15998);
        });
        EXPECT_FALSE(decoded) << flags;
        EXPECT_LT(cost, std::uint64_t{24} << 20) << flags;
    }
}

// The seeds of the RAW decoder's fuzzer pass its check in the normal test run.
TEST(RawFuzzCorpus, EveryInputPassesItsCheck)
{
    tulk::test::ExpectFuzzCorpusPasses(tulk::test::BuildPath("FUZZ_CORPUS"), "raw_decoder", &FuzzRawDecoder);
}

} // namespace

// Every hostile RAW file through the RAW decoder, in a process of its own
// within the budget.
TEST(HostileFiles, StayWithinTheBudgetOnTheRawDecoder)
{
    tulk::test::ExpectHostileFilesWithinBudget(
        {tulk::test::HostileRoad{"RAW decoder", "", tulk::test::kHostileRawFiles, &FuzzRawDecoder}});
}
