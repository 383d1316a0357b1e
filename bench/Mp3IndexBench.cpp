// A one-hour MP3 made by repeating the frames of an encoded stretch, indexed
// by the MP3 source's frame scan reading the file, beside a plain pass that
// reads the same bytes in the scan's window size (a sum of every byte). Goal:
// the index in under 100 ms.
//   mp3_index_bench [minutes]
#include "filters/spindle/FileReader.h"
#include "filters/spindle/Mp3FrameIndex.h"
#include "tests/support/MediaFixtures.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The floating-point duration keeps fractions, so 1,500 microseconds give 1.5.
double Milliseconds(std::chrono::steady_clock::duration elapsed)
{
    return std::chrono::duration<double, std::milli>(elapsed).count();
}

} // namespace

int main(int argc, char** argv)
{
    const double minutes = argc > 1 ? std::atof(argv[1]) : 60.0;
    const auto folder = std::filesystem::temp_directory_path() / "tulk-mp3-index-bench";
    std::filesystem::create_directories(folder);
    const std::string stretch = (folder / "stretch.mp3").string();
    const std::string hour = (folder / "hour.mp3").string();
    tulk::test::MediaFixtureSpec spec;
    spec.seconds = 30;
    spec.width = 0;
    spec.audioCodec = "libmp3lame";
    std::string error;
    if (!tulk::test::WriteMediaFixture(stretch, spec, &error)) {
        std::fprintf(stderr, "cannot write the stretch: %s\n", error.c_str());
        return 1;
    }
    // The stretch's frames, without its tags, repeated to the length asked for.
    std::ifstream in(stretch, std::ios::binary);
    // The whole stretch stays in memory because begin and end below point into it until the last
    // copy is written.
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    // This index, built from memory, serves twice: it finds the range to repeat, and its entry
    // count is the yardstick for the final check.
    spindle::Mp3FrameIndex frames;
    if (!frames.Build(bytes.data(), bytes.size())) {
        std::fprintf(stderr, "the stretch has no frames\n");
        return 1;
    }
    const auto& first = frames.Entries().front();
    const auto& last = frames.Entries().back();
    // The range runs from the first frame's first byte to just past the last frame. With a first
    // offset of 45 and a last frame of 418 bytes at 480,000, each copy is bytes 45 up to 480,418,
    // or 480,373 bytes.
    const auto* begin = bytes.data() + first.offset;
    const auto* end = bytes.data() + last.offset + last.length;
    // The cast drops the fraction and the added one makes up for it, so the file is not shorter
    // than asked: 3600 s over 30.04 s is 119.8, cut to 119, giving 120 copies.
    const long copies = static_cast<long>(minutes * 60 / frames.DurationSeconds()) + 1;
    {
        // The inner scope closes the stream, which flushes it, before FileReader opens the same
        // file.
        std::ofstream out(hour, std::ios::binary);
        for (long i = 0; i < copies; ++i)
            out.write(reinterpret_cast<const char*>(begin), end - begin);
    }

    spindle::FileReader file;
    if (file.Open(hour) != spindle::FileReader::Result::Ok) {
        std::fprintf(stderr, "cannot open the file\n");
        return 1;
    }
    // The first pass brings the file's pages into the page cache for both.
    const auto sumBytes = [&file] {
        std::vector<std::uint8_t> window(1u << 20);
        std::uint64_t sum = 0;
        for (std::uint64_t at = 0; at < file.Size(); at += window.size()) {
            // The last window is cut to what remains: a file of 2,500,000 bytes is read as two
            // windows of 1,048,576 and one of 402,848.
            const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(window.size(), file.Size() - at));
            if (!file.ReadAt(at, window.data(), count))
                return sum;
            for (std::size_t i = 0; i < count; ++i)
                sum += window[i];
        }
        // Both passes' sums are printed later, so the additions have a used result, and equal
        // figures show that the passes summed alike.
        return sum;
    };
    auto start = std::chrono::steady_clock::now();
    const std::uint64_t touched = sumBytes();
    const double touchMs = Milliseconds(std::chrono::steady_clock::now() - start);
    start = std::chrono::steady_clock::now();
    const std::uint64_t sum = sumBytes();
    const double passMs = Milliseconds(std::chrono::steady_clock::now() - start);
    start = std::chrono::steady_clock::now();
    spindle::Mp3FrameIndex index;
    // The index pulls its bytes through the same open FileReader as the plain pass. The callback
    // holds it by reference, so file must outlive the Build call.
    const spindle::Mp3FrameIndex::ReadBytes read = [&file](std::uint64_t offset, std::uint8_t* out,
                                                           std::size_t count) { return file.ReadAt(offset, out, count); };
    // A failed build does not stop the run here; the table is still printed and the result counts
    // in the exit status.
    const bool built = index.Build(read, file.Size());
    const double indexMs = Milliseconds(std::chrono::steady_clock::now() - start);

    std::printf("%.1f MB, %.1f minutes of MP3 (checksums %llu %llu)\n", static_cast<double>(file.Size()) / 1e6,
                index.DurationSeconds() / 60, static_cast<unsigned long long>(touched),
                static_cast<unsigned long long>(sum));
    std::printf("%-30s %10s\n", "pass over the file's bytes", "ms");
    std::printf("%-30s %10.1f\n", "first pass (pages in)", touchMs);
    std::printf("%-30s %10.1f\n", "plain pass (byte sum)", passMs);
    std::printf("%-30s %10.1f   %zu frames\n", "frame index", indexMs, index.Entries().size());
    std::printf("ratio (index / plain pass) %.2f   goal: index < 100 ms\n", passMs > 0 ? indexMs / passMs : 0.0);
    std::filesystem::remove_all(folder);
    // Success needs exactly the stretch's frame count times the copies, for example 1,150 x 120 =
    // 138,000, so a frame lost or wrongly found at a join fails the run. The time taken does not
    // affect the status.
    return built && index.Entries().size() == frames.Entries().size() * static_cast<std::size_t>(copies) ? 0 : 1;
}
