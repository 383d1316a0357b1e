#include "fuzz/bodies/adbanner/BannerFuzzBodies.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace {

// The banner fuzz targets' seeds and regressions, so that the normal test run
// keeps the checks compiling and the inputs passing.
void CheckCorpus(const std::string& name, const std::function<std::string(const std::uint8_t*, std::size_t)>& check)
{
    const std::filesystem::path folder = std::filesystem::path(TULK_FUZZ_CORPUS) / name;
    int inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(check(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), "") << entry.path();
        ++inputs;
    }
    EXPECT_GE(inputs, 4) << name;
}

TEST(BannerFuzzCorpus, EveryInputPassesTheCheck)
{
    const tulk::test::TempHome home; // the feed reader looks up display flags in the registry
    CheckCorpus("banner_feed", FuzzBannerFeed);
    CheckCorpus("banner_jpeg", FuzzBannerJpeg);
}

} // namespace
