#include "fuzz/bodies/adbanner/BannerFuzzBodies.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/FuzzCorpus.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

namespace {

// The banner fuzz targets' seeds and regressions, so that the normal test run
// keeps the checks compiling and the inputs passing.
TEST(BannerFuzzCorpus, EveryInputPassesTheCheck)
{
    const tulk::test::TempHome home; // the feed reader looks up display flags in the registry
    tulk::test::ExpectFuzzCorpusPasses(tulk::test::BuildPath("FUZZ_CORPUS"), "banner_feed", FuzzBannerFeed);
    tulk::test::ExpectFuzzCorpusPasses(tulk::test::BuildPath("FUZZ_CORPUS"), "banner_jpeg", FuzzBannerJpeg);
    tulk::test::ExpectFuzzCorpusPasses(tulk::test::BuildPath("FUZZ_CORPUS"), "http_transfer", FuzzHttpTransfer);
}

} // namespace
