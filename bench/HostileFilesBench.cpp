// Writes every hostile picture, and the songs whose covers are such
// pictures, with the project's own writer (tests/support/write_hostile_files.py
// --files), then times each on the program's picture roads: the picture
// readers at the program's cap, the thumbnail decoder (96 x 96), the
// contact's picture (a 2048 x 2048 box, encoded as JPEG) and, for JPEG, the
// streaming decoder. Beside each it times the same road on a plain grey
// baseline JPEG of the size the file's header claims, and prints the ratio:
// a hostile file should cost no more than a real picture of its claimed
// size (goal: ratio at most 1, or both within a few milliseconds). It also
// prints each road's peak memory growth. A song's cover is timed through
// the MP3 source and the picture readers together. Files whose header the
// image layer cannot read are timed without a comparison.
// The pictures decode in decode workers, as in the program; with
// --in-process the readers run in this process, to time them themselves.
// A row over the budget of a file from outside (a second, or 300 MiB of
// this process's memory) ends with "over budget".
// Run by hand: build/bench/hostile_files_bench [--in-process] [name filter]
#include "filters/spindle/Mp3SourceFilter.h"
#include "imaging/LiveImageDecoder.h"
#include "imaging/LiveImageObject.h"
#include "imaging/LivePicDecoder.h"
#include "platform/com/ComPtr.h"
#include "platform/com/WideText.h"
#include "platform/image/DecodeWorkerPool.h"
#include "platform/image/ImageDecoder.h"
#include "platform/image/LiveJpegStreamDecoder.h"
#include "tests/support/MemoryStreamSource.h"
#include "tests/support/PeakMemory.h"

#include <jpeglib.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

// A road is run this many times and its fastest run counts; a road slower
// than a second runs once.
constexpr int kRuns = 3;

struct Measure {
    double seconds = 0;
    double peakMiB = 0;
    bool done = false; // gave a picture (false: refused)
};

Measure Time(const std::function<bool()>& road)
{
    Measure measure;
    measure.seconds = 1e9;
    for (int run = 0; run < kRuns; ++run) {
        bool done = false;
        const auto start = Clock::now();
        const std::uint64_t growth = tulk::test::PeakMemoryGrowth([&] { done = road(); });
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        measure.seconds = std::min(measure.seconds, seconds);
        measure.peakMiB = std::max(measure.peakMiB, static_cast<double>(growth) / (1 << 20));
        measure.done = done;
        if (seconds > 1)
            break;
    }
    return measure;
}

Bytes ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A flat grey baseline JPEG of width x height, written row by row so that
// no picture of its size is ever held.
bool WritePlainJpeg(const fs::path& path, int width, int height)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    jpeg_compress_struct compress{};
    jpeg_error_mgr errors{};
    compress.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compress);
    jpeg_stdio_dest(&compress, out);
    compress.image_width = static_cast<JDIMENSION>(width);
    compress.image_height = static_cast<JDIMENSION>(height);
    compress.input_components = 3;
    compress.in_color_space = JCS_RGB;
    jpeg_set_defaults(&compress);
    jpeg_set_quality(&compress, 75, TRUE);
    jpeg_start_compress(&compress, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 3, 128);
    while (compress.next_scanline < compress.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&compress, rows, 1);
    }
    jpeg_finish_compress(&compress);
    jpeg_destroy_compress(&compress);
    return std::fclose(out) == 0;
}

struct Road {
    const char* name;
    bool jpegOnly;
    std::function<bool(const fs::path&, const Bytes&)> run;
};

const std::vector<Road>& Roads()
{
    static const std::vector<Road> roads = {
        {"picture readers", false,
         [](const fs::path&, const Bytes& bytes) {
             Bitmap32 bitmap;
             ImageInfo info;
             return DecodeImage(bytes, DecodeLimits{}, bitmap, info);
         }},
        {"thumbnail 96", false,
         [](const fs::path&, const Bytes& bytes) {
             CLivePicDecoder decoder(96, 96);
             Bitmap32 bitmap;
             return decoder.OpenMemory(bytes) && decoder.GetImage(bitmap);
         }},
        {"contact picture", false,
         [](const fs::path& path, const Bytes&) {
             return CLiveImageDecoder().DecodeToJpeg(path.string(), CLiveImageDecoder::kNoTransformation, 2048, 2048,
                                                     24, 70, 0, 0)
                    != nullptr;
         }},
        {"stream decoder", true,
         [](const fs::path&, const Bytes& bytes) {
             tulk::test::MemoryStreamSource source(bytes);
             CLiveJpegStreamDecoder decoder;
             ImageInfo info;
             Bitmap32 bitmap;
             return decoder.Open(source, info) && decoder.GetImage(bitmap) == CLiveJpegStreamDecoder::Result::Ok;
         }},
    };
    return roads;
}

// A song's cover as the media plug-in takes it: the MP3 source finds it and
// the picture readers decode it.
bool DecodeCover(const fs::path& path)
{
    using namespace platform;
    ComPtr<IBaseFilter> filter;
    ComPtr<IFileSourceFilter> load;
    ComPtr<IEmbeddedPicture> cover;
    std::u16string wide;
    if (spindle::CreateMp3SourceFilter(filter.Out()) != S_OK || filter.As(IID_IFileSourceFilter, load) != S_OK
        || filter.As(IID_IEmbeddedPicture, cover) != S_OK || !Utf8ToUtf16(path.string(), wide)
        || load->Load(wide.c_str(), nullptr) != S_OK)
        return false;
    LONG size = 0;
    if (cover->GetPictureSize(&size) != S_OK || size <= 0)
        return false;
    Bytes bytes(static_cast<std::size_t>(size));
    if (cover->GetPicture(bytes.data()) != S_OK)
        return false;
    Bitmap32 bitmap;
    ImageInfo info;
    return DecodeImage(bytes, DecodeLimits{}, bitmap, info);
}

constexpr double kBudgetSeconds = 1.0;
constexpr int kJpegMaxSide = 65500;
constexpr double kBudgetMiB = 300.0;

void Print(const std::string& file, const char* road, const Measure& hostile, const Measure* plain)
{
    std::printf("%-40s %-16s %9.2f ms %7.1f MiB %-8s", file.c_str(), road, hostile.seconds * 1e3, hostile.peakMiB,
                hostile.done ? "picture" : "refused");
    if (plain)
        std::printf("  plain %9.2f ms %7.1f MiB %-8s ratio %6.2f", plain->seconds * 1e3, plain->peakMiB,
                    plain->done ? "picture" : "refused", hostile.seconds / std::max(plain->seconds, 1e-6));
    std::printf(hostile.seconds > kBudgetSeconds || hostile.peakMiB > kBudgetMiB ? "  over budget\n" : "\n");
}

} // namespace

int main(int argc, char** argv)
{
    bool inProcess = false;
    std::string filter;
    for (int index = 1; index < argc; ++index) {
        if (std::string(argv[index]) == "--in-process")
            inProcess = true;
        else
            filter = argv[index];
    }
    DecodeWorkerPool pool(TULK_DECODE_WORKER);
    std::optional<DecodeWorkerPool::Scope> scope;
    if (!inProcess)
        scope.emplace(pool);
    char folderTemplate[] = "/tmp/hostile_files_bench_XXXXXX";
    if (!mkdtemp(folderTemplate)) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path folder = folderTemplate;
    const fs::path files = folder / "hostile";
    const std::string command = std::string("python3 '") + TULK_HOSTILE_WRITER + "' --files '" + files.string() + "'";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "the hostile files' writer failed: %s\n", command.c_str());
        return 1;
    }
    std::vector<fs::path> paths;
    for (const auto& entry : fs::directory_iterator(files))
        if (entry.path().filename().string().find(filter) != std::string::npos)
            paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());

    // One plain picture per claimed size, made when first needed.
    std::map<std::pair<int, int>, std::pair<fs::path, Bytes>> plains;
    for (const fs::path& path : paths) {
        const std::string name = path.filename().string();
        if (path.extension() == ".mp3") {
            Print(name, "song's cover", Time([&] { return DecodeCover(path); }), nullptr);
            continue;
        }
        const std::string kind = path.extension().string();
        if (kind == ".mov" || kind == ".dng" || kind == ".arw" || kind == ".cr2")
            continue; // the movie and RAW roads have benchmarks of their own
        const Bytes bytes = ReadFile(path);
        ImageInfo header;
        const std::pair<fs::path, Bytes>* plain = nullptr;
        // A JPEG's sides end at 65,500: a taller claim has no plain twin.
        if (ReadImageInfo(bytes, header) && header.width <= kJpegMaxSide && header.height <= kJpegMaxSide
            && std::uint64_t(unsigned(header.width)) * unsigned(header.height) <= Bitmap32::kMaxPixels) {
            const auto size = std::make_pair(header.width, header.height);
            auto found = plains.find(size);
            if (found == plains.end()) {
                const fs::path plainPath =
                    folder / ("plain-" + std::to_string(header.width) + "x" + std::to_string(header.height) + ".jpg");
                if (WritePlainJpeg(plainPath, header.width, header.height))
                    found = plains.emplace(size, std::make_pair(plainPath, ReadFile(plainPath))).first;
            }
            if (found != plains.end())
                plain = &found->second;
        }
        const bool jpeg = path.extension() == ".jpg";
        for (const Road& road : Roads()) {
            if (road.jpegOnly && !jpeg)
                continue;
            const Measure hostile = Time([&] { return road.run(path, bytes); });
            if (plain) {
                const Measure plainMeasure = Time([&] { return road.run(plain->first, plain->second); });
                Print(name, road.name, hostile, &plainMeasure);
            } else {
                Print(name, road.name, hostile, nullptr);
            }
        }
    }
    std::error_code error;
    fs::remove_all(folder, error);
    return 0;
}
