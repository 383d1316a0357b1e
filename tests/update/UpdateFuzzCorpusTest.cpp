#include "fuzz/bodies/update/UpdateFuzzBody.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/FuzzCorpus.h"

#include <gtest/gtest.h>

// The seeds of the update feed fuzzer pass its check in the normal test run.
TEST(UpdateFuzzCorpus, EveryInputPassesItsCheck)
{
    tulk::test::ExpectFuzzCorpusPasses(tulk::test::BuildPath("FUZZ_CORPUS"), "update_feed", &FuzzUpdateFeed);
}
