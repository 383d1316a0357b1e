#include "fuzz/bodies/update/UpdateFuzzBody.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/FuzzCorpus.h"

#include <gtest/gtest.h>

// The seeds of the update feed and licence fuzzers pass their checks in the
// normal test run.
TEST(UpdateFuzzCorpus, EveryInputPassesItsCheck)
{
    tulk::test::ExpectFuzzCorpusPasses(tulk::test::BuildPath("FUZZ_CORPUS"), "update_feed", &FuzzUpdateFeed);
    tulk::test::ExpectFuzzCorpusPasses(tulk::test::BuildPath("FUZZ_CORPUS"), "license_agreement", &FuzzLicenseAgreement);
}
