// Makes its own 24-megapixel photo-like JPEG (6000 x 4000, quality 90), then
// makes a 96 x 96 thumbnail of it at quality 85 through
// CLiveImageDecoder::DecodeToJpeg and, in the same run, times
// `djpeg -scale 1/8` (the reduced decode alone), `vipsthumbnail -s 96x96`
// and ImageMagick's `convert -define jpeg:size=192x192 -thumbnail 96x96` on
// the same file, and prints the ratios. Each part runs kRuns times and the
// fastest run counts. The tools run as processes, so their times include a
// process start (a millisecond or two). The goal: at most 1.15 times the
// djpeg decode. Ours runs twice: in the decode workers, as the program
// decodes (tulkdecode from the build's app folder), and in this process.
// Run by hand: build/bench/thumbnail_bench
#include "bench/PhotoLike.h"
#include "imaging/LiveImageDecoder.h"
#include "imaging/LiveImageObject.h"
#include "platform/image/Bitmap32.h"
#include "platform/image/DecodeWorkerPool.h"
#include "platform/image/LiveJpegEncoder.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 7;

template <typename Work>
double Fastest(Work work)
{
    double best = 1e9;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = Clock::now();
        if (!work())
            return -1;
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

bool HasTool(const char* name)
{
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::optional<double> TimeTool(const char* name, const std::string& command)
{
    if (!HasTool(name))
        return std::nullopt;
    const double seconds = Fastest([&] { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; });
    if (seconds < 0)
        return std::nullopt;
    return seconds;
}

} // namespace

int main()
{
    char folderTemplate[] = "/tmp/thumbnail_bench_XXXXXX";
    if (!mkdtemp(folderTemplate)) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path folder = folderTemplate;
    const fs::path photo = folder / "photo.jpg";
    {
        const Bitmap32 bitmap = PhotoLike();
        CLiveJpegEncoder encoder;
        encoder.SetQuality(90);
        std::size_t size = 0;
        const MallocBytes bytes = encoder.Encode(bitmap, size);
        if (!bytes) {
            std::fprintf(stderr, "could not encode the photo\n");
            return 1;
        }
        std::ofstream(photo, std::ios::binary).write(reinterpret_cast<const char*>(bytes.get()),
                                                     static_cast<std::streamsize>(size));
        std::printf("photo: %d x %d, %.1f MB\n", kPhotoWidth, kPhotoHeight, static_cast<double>(size) / 1e6);
    }

    int width = 0;
    int height = 0;
    std::size_t bytes = 0;
    const auto decodeToJpeg = [&] {
        const auto image = CLiveImageDecoder().DecodeToJpeg(photo.string(), CLiveImageDecoder::kNoTransformation,
                                                            96, 96, 0, 85, 0, 0);
        if (!image)
            return false;
        width = image->GetWidth();
        height = image->GetHeight();
        bytes = image->GetSize();
        return true;
    };
    const double inProcess = Fastest(decodeToJpeg);
    DecodeWorkerPool workers((fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "app" / "tulkdecode").string());
    double ours = -1;
    {
        const DecodeWorkerPool::Scope current(workers);
        ours = Fastest(decodeToJpeg);
    }
    if (ours < 0 || inProcess < 0) {
        std::fprintf(stderr, "DecodeToJpeg failed\n");
        return 1;
    }
    std::printf("DecodeToJpeg 96x96 q85: %8.2f ms  (%d x %d, %zu bytes) in the decode workers\n", ours * 1e3, width,
                height, bytes);
    std::printf("DecodeToJpeg in process: %7.2f ms\n", inProcess * 1e3);

    const std::string file = "'" + photo.string() + "'";
    const std::string out = "'" + (folder / "tool.jpg").string() + "'";
    const struct {
        const char* label;
        const char* tool;
        std::string command;
    } tools[] = {
        {"djpeg -scale 1/8", "djpeg", "djpeg -scale 1/8 -outfile /dev/null " + file},
        {"vipsthumbnail -s 96x96", "vipsthumbnail", "vipsthumbnail -s 96x96 -o " + out + " " + file},
        {"convert -thumbnail 96x96", "convert",
         "convert -define jpeg:size=192x192 " + file + " -thumbnail 96x96 " + out},
    };
    for (const auto& tool : tools) {
        const std::optional<double> seconds = TimeTool(tool.tool, tool.command);
        if (!seconds) {
            std::printf("%-26s  not installed or failed (scripts/setup installs it)\n", tool.label);
            continue;
        }
        std::printf("%-26s %8.2f ms  ours / tool = %.2f (in process %.2f)\n", tool.label, *seconds * 1e3,
                    ours / *seconds, inProcess / *seconds);
    }
    std::error_code error;
    fs::remove_all(folder, error);
    return 0;
}
