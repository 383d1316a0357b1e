#include "fuzz/bodies/filters/FilterFuzzBodies.h"
#include "fuzz/bodies/modules/FuzzModules.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/FuzzCorpus.h"
#include "tests/support/HostileBudget.h"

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

// The system's demultiplexing filters and media detector, and the
// transcoder with the program's modules of this build, over the movie seeds
// and hostile files of their own.
TEST(FilterFuzzCorpus, DemuxFilterInputsPassTheirCheck)
{
    tulk::test::ExpectFuzzCorpusPasses(tulk::test::BuildPath("FUZZ_CORPUS"), "demux_filter", &FuzzDemuxFilter);
}

TEST(FilterFuzzCorpus, MediaDetectorInputsPassTheirCheck)
{
    tulk::test::ExpectFuzzCorpusPasses(tulk::test::BuildPath("FUZZ_CORPUS"), "media_det", &FuzzMediaDet);
}

TEST(FilterFuzzCorpus, TranscoderInputsPassTheirCheck)
{
    SetFuzzModuleFolder(tulk::test::BuildPath("FILTER_MODULES"));
    tulk::test::ExpectFuzzCorpusPasses(tulk::test::BuildPath("FUZZ_CORPUS"), "transcoder_movie", &FuzzTranscoderMovie);
}

// Every hostile song and movie through the sources, the demultiplexing
// filters, the media detector and the transcoder, each in a process of its
// own within the budget.
TEST(HostileFiles, StayWithinTheBudgetOnTheMediaFilters)
{
    using tulk::test::HostileRoad;
    SetFuzzModuleFolder(tulk::test::BuildPath("FILTER_MODULES"));
    tulk::test::ExpectHostileFilesWithinBudget(
        {HostileRoad{"MP3 source", "", tulk::test::kHostileSongs, &FuzzMp3Source},
         HostileRoad{"movie source", "", tulk::test::kHostileMovies, &FuzzMovieSource},
         HostileRoad{"media source", std::string(1, '\x00'), tulk::test::kHostileMovies, &FuzzDemuxFilter},
         HostileRoad{"decoding reader", "\x01", tulk::test::kHostileMovies, &FuzzDemuxFilter},
         HostileRoad{"media detector", std::string(1, '\x00'), tulk::test::kHostileMovies, &FuzzMediaDet},
         HostileRoad{"transcoder movie", std::string(1, '\x00'), tulk::test::kHostileMovies, &FuzzTranscoderMovie},
         HostileRoad{"transcoder song", "\x05", tulk::test::kHostileSongs, &FuzzTranscoderMovie}});
}
