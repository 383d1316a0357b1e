// Makes its own 24-megapixel photo-like JPEG and a watermark of text and a
// logo, then times a 1024 x 768 preview at quality 70 through
// CLiveImageDecoder::DecodeToJpeg with the watermark and without, and in the
// same run `vips thumbnail` to the same box followed by `vips composite2 ...
// over` with the same rendering at its place, and prints the ratios. Each
// part runs kRuns times and the fastest run counts; the first watermarked
// preview, which draws and caches the rendering, is not timed. Goals: the
// watermark adds at most 15 % to a preview, and the whole preview is no
// slower than the two vips commands together. Run by hand:
// build/bench/watermark_bench
#include "bench/PhotoLike.h"
#include "database/dispatch/DBDispatch.h"
#include "database/tables/LiveDB.h"
#include "database/files/LocalPathFrontEnd.h"
#include "database/tables/ProfileDatabases.h"
#include "imaging/LiveImageDecoder.h"
#include "imaging/LiveImageObject.h"
#include "imaging/watermarks/WatermarkCache.h"
#include "imaging/watermarks/WatermarkFilter.h"
#include "imaging/watermarks/WatermarkInfo.h"
#include "imaging/watermarks/WatermarkManager.h"
#include "platform/image/Bitmap32.h"
#include "platform/image/ImageFilters.h"
#include "platform/image/LiveJpegEncoder.h"
#include "platform/image/PngEncoder.h"

#include <QGuiApplication>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 7;
constexpr int kBoxWidth = 1024;
constexpr int kBoxHeight = 768;

// Gives the shortest wall time of kRuns calls in seconds, or -1 as soon as one call returns false;
// callers test for a value below zero.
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

bool WritePng(const fs::path& path, const Bitmap32& bitmap)
{
    std::size_t size = 0;
    const MallocBytes bytes = PngEncoder().Encode(bitmap, size);
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.get()), static_cast<std::streamsize>(size));
    // Both halves matter: the encoder must have returned a buffer and the stream must have
    // accepted the bytes.
    return bytes && file.good();
}

bool Run(const fs::path& folder)
{
    const fs::path photo = folder / "photo.jpg";
    const fs::path logo = folder / "logo.png";
    {
        // The block makes both input files and then frees the encoder and the bitmaps, so they are
        // gone before the timing starts.
        CLiveJpegEncoder encoder;
        encoder.SetQuality(90);
        std::size_t size = 0;
        const MallocBytes bytes = encoder.Encode(PhotoLike(), size);
        std::ofstream file(photo, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.get()), static_cast<std::streamsize>(size));
        if (!bytes || !file.good())
            return false;
        Bitmap32 mark;
        if (!mark.Create(128, 128))
            return false;
        // A pattern in one channel only. x ^ y stays within 0 to 127 for this size, so the doubled
        // value is at most 254 and fits a byte: x = 5, y = 3 gives 6, stored as 12.
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x)
                mark.Pixel(x, y)[2] = static_cast<std::uint8_t>((x ^ y) * 2);
        if (!WritePng(logo, mark))
            return false;
    }

    std::string pathGuid;
    std::string logoGuid;
    // The watermark names its logo by GUID and not by path, so the folder and then the file have
    // to be entered in the database first; the file's lookup needs the folder's GUID.
    if (!DB_GetPathGuid(folder.string() + "/", pathGuid) || !DB_GetFileGuid(pathGuid, "logo.png", logoGuid, 1)) {
        std::fprintf(stderr, "could not store the logo\n");
        return false;
    }
    fs::create_directories(folder / "wmCache");
    // Must precede the first watermarked preview, so that the rendering is cached inside the
    // temporary folder and goes away with it.
    WatermarkCache::Instance().SetFolder((folder / "wmCache").string());
    WatermarkInfo info;
    info.SetNewDefaults();
    // Fixed, because the same string is later passed to DecodeToJpeg as the transformation that
    // selects this watermark.
    info.guid = "5EED5EED5EED5EED5EED5EED5EED5EED";
    info.name = "Bench";
    info.text = "(c) Project Tulk bench";
    info.leftLogoGuid = logoGuid;
    if (GetWatermarkManager().Add(info) != 1) {
        std::fprintf(stderr, "could not add the watermark\n");
        return false;
    }

    int width = 0;
    int height = 0;
    // Besides telling success, each call leaves the size of the finished preview in width and
    // height. The printed lines and the watermark's placement below use that size, which need not
    // fill the whole box.
    auto preview = [&](const std::string& transformation) {
        const auto image =
            CLiveImageDecoder().DecodeToJpeg(photo.string(), transformation, kBoxWidth, kBoxHeight, 0, 70, 0, 0);
        if (image) {
            width = image->GetWidth();
            height = image->GetHeight();
        }
        return image != nullptr;
    };
    if (!preview(info.guid)) { // draws and caches the rendering
        std::fprintf(stderr, "DecodeToJpeg failed\n");
        return false;
    }
    // Both series come after the untimed preview, so neither pays for the first read of the photo
    // or for drawing the rendering.
    const double plain = Fastest([&] { return preview(CLiveImageDecoder::kNoTransformation); });
    const double marked = Fastest([&] { return preview(info.guid); });
    if (plain < 0 || marked < 0)
        return false;
    std::printf("DecodeToJpeg %dx%d q70 plain:     %8.2f ms\n", width, height, plain * 1e3);
    // The extra cost is relative to the plain preview: 40 ms plain and 44 ms marked print as 10 %.
    std::printf("DecodeToJpeg %dx%d q70 watermark: %8.2f ms  watermark adds %.1f %% (goal 15 %%)\n", width, height,
                marked * 1e3, (marked / plain - 1) * 100);

    // The same rendering at the same place for vips.
    Bitmap32 rendering;
    // Taken from the cache that the previews filled, so that vips lays down the same picture
    // instead of one made separately.
    WatermarkCache::Instance().GetRendering(info, &rendering);
    int x = 0, y = 0, tw = 0, th = 0;
    Bitmap32 sized;
    // Works out position and size for the preview's real dimensions. The rendering is then scaled
    // here, outside the timing, so vips only has to composite it.
    if (!CWatermarkFilter(info, 0, 0, rendering).Placement(width, height, x, y, tw, th)
        || !ResizeBilinear(rendering, tw, th, sized))
        return false;
    // Set before the PNG is written, since the over operation needs the mark's transparency to let
    // the photo show through.
    sized.SetHasAlpha(true);
    if (!WritePng(folder / "mark.png", sized))
        return false;
    // A missing vips is no failure: the program's own figures are already printed, so the function
    // still reports success.
    if (std::system("command -v vips >/dev/null 2>&1") != 0) {
        std::printf("vips: not installed (scripts/setup installs libvips-tools)\n");
        return true;
    }
    const std::string f = folder.string() + "/";
    // The thumbnail goes to vips's own .v format, which spares the vips side an extra JPEG
    // encoding and decoding between its two commands.
    const std::string thumb = "vips thumbnail " + f + "photo.jpg " + f + "thumb.v " + std::to_string(kBoxWidth)
                              + " --height " + std::to_string(kBoxHeight) + " >/dev/null 2>&1";
    // The single quotes keep the shell from reading the brackets of [Q=70] as a file name pattern.
    // The quality is the one the previews use.
    const std::string composite = "vips composite2 " + f + "thumb.v " + f + "mark.png '" + f
                                  + "vips.jpg[Q=70]' over --x " + std::to_string(x) + " --y " + std::to_string(y)
                                  + " >/dev/null 2>&1";
    // One run is both commands in order, as the second reads what the first wrote. Starting two
    // shells and two vips processes is part of the time.
    const double vips = Fastest([&] {
        return std::system(thumb.c_str()) == 0 && std::system(composite.c_str()) == 0;
    });
    if (vips < 0) {
        std::printf("vips: the commands failed\n");
        return true;
    }
    // Compared with the watermarked preview, as the vips pair also decodes, shrinks, composites
    // and encodes. A value below 1 means DecodeToJpeg was faster.
    std::printf("vips thumbnail + composite2:    %8.2f ms  ours / vips = %.2f (goal 1.00 or less)\n", vips * 1e3,
                marked / vips);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const QGuiApplication app(argc, argv); // fonts for the watermark text
    char folderTemplate[] = "/tmp/watermark_bench_XXXXXX";
    if (!mkdtemp(folderTemplate)) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path folder = folderTemplate;
    // Stays false unless Run finishes, so a database that does not open also ends in exit status
    // 1.
    bool ok = false;
    {
        // The block destroys the databases object before the folder that holds its files is
        // removed.
        const CProfileDatabases databases;
        if (!OpenDatabases(folder.string() + "/") || !StartDatabaseDispatch())
            std::fprintf(stderr, "could not open the databases\n");
        else
            ok = Run(folder);
    }
    std::error_code error;
    // The overload with an error code does not throw, so a failed clean-up cannot change the exit
    // status.
    fs::remove_all(folder, error);
    if (!ok)
        std::fprintf(stderr, "the benchmark could not run\n");
    return ok ? 0 : 1;
}
