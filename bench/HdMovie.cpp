/*
 * Fills a media fixture spec with a fixed picture size and frame rate and the caller's length,
 * then hands it to the test support writer, which does the encoding.
 */
#include "bench/HdMovie.h"

#include "tests/support/MediaFixtures.h"

#include <cstdio>

bool WriteHdMovie(const std::string& path, double seconds)
{
    tulk::test::MediaFixtureSpec spec;
    spec.seconds = seconds;
    spec.width = 1280;
    spec.height = 720;
    spec.fps = 25;
    spec.textured = true;
    std::string error;
    std::printf("writing %.0f s of 720p H.264/AAC...\n", seconds);
    if (!tulk::test::WriteMediaFixture(path, spec, &error)) {
        std::fprintf(stderr, "cannot write the movie: %s\n", error.c_str());
        return false;
    }
    return true;
}
