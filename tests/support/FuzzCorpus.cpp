#include "tests/support/FuzzCorpus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

namespace tulk::test {

namespace {

// The roads that decode a file from outside: each input is held to the
// second of CPU the program promises such a file.
constexpr std::array<std::string_view, 11> kDecodingRoads = {
    "image_decoders", "jpeg_stream", "picture_road", "image_retrieval", "chat_invite", "avatar_download",
    "peer_image",     "find_alike",  "mp3_source",   "raw_decoder",     "raw_host",
};
constexpr double kDecodeCpuSeconds = 1.0;

// Only an optimised build without sanitizers runs at the program's speed.
#if defined(__OPTIMIZE__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
constexpr bool kTimedBuild = true;
#else
constexpr bool kTimedBuild = false;
#endif

double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

std::size_t PassFolder(const std::filesystem::path& folder, FuzzCheck check, bool timed)
{
    std::size_t inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const double start = CpuSeconds();
        EXPECT_EQ(check(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), "") << entry.path();
        const double spent = CpuSeconds() - start;
        if (timed) {
            EXPECT_LE(spent, kDecodeCpuSeconds) << entry.path() << " took " << spent << " s of CPU";
        }
        ++inputs;
    }
    return inputs;
}

} // namespace

void ExpectFuzzCorpusPasses(const std::string& corpus, const std::string& target, FuzzCheck check)
{
    const bool timed = kTimedBuild && std::ranges::find(kDecodingRoads, target) != kDecodingRoads.end();
    const std::filesystem::path folder = std::filesystem::path(corpus) / target;
    EXPECT_GE(PassFolder(folder, check, timed), 5u) << folder;
    // What a fuzzing run found, passed at the program's speed.
    if (const char* findings = std::getenv("TULK_FUZZ_FINDINGS")) {
        const std::filesystem::path found = std::filesystem::path(findings) / target;
        if (std::filesystem::is_directory(found))
            PassFolder(found, check, timed);
    }
}

} // namespace tulk::test
