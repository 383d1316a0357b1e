#include "fuzz/bodies/filters/FilterFuzzBodies.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/FuzzCorpus.h"

#include <gtest/gtest.h>

// The seeds of the MP3 and movie source fuzzers, the hostile tags among
// them, pass their checks in the normal test run.
TEST(FilterFuzzCorpus, Mp3SourceInputsPassTheirCheck)
{
    tulk::test::ExpectFuzzCorpusPasses(tulk::test::BuildPath("FUZZ_CORPUS"), "mp3_source", &FuzzMp3Source);
}

TEST(FilterFuzzCorpus, MovieSourceInputsPassTheirCheck)
{
    tulk::test::ExpectFuzzCorpusPasses(tulk::test::BuildPath("FUZZ_CORPUS"), "movie_source", &FuzzMovieSource);
}
