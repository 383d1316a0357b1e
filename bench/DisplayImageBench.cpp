// Opens a 24-megapixel photo-like JPEG made at bench time (6000 x 4000,
// quality 90) the way the image viewer does, at preset 2 (1024 x 768) and
// preset 3 (the picture's own size), progressive decoding allowed and no
// watermark: timed from the call to the first rows reported (what the view
// paints first), to the whole picture decoded and to the final picture
// (encoded and cached), with the longest stall of the
// calling thread (the call itself; the decode runs on its own thread).
// Then the second opening of each, from the media file cache. Beside them,
// QImage loading the same file and scaling it to 1024 x 768. Each the
// fastest of kRuns runs; the first openings start from an empty cache.
// Run by hand: build/bench/display_image_bench
#include "bench/PhotoLike.h"
#include "bench/PlainSqlite.h"
#include "core/live/ArgList.h"
#include "core/live/ArgListQueue.h"
#include "core/live/LiveEvent.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/files/LocalPathFrontEnd.h"
#include "database/media/MediaFileCache.h"
#include "database/tables/Tables.h"
#include "imaging/UserSession.h"
#include "platform/image/LiveJpegEncoder.h"
#include "ui/account/viewers/ImageRetrieval.h"
#include "ui/account/viewers/ImageRetrievalReport.h"

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

constexpr int kRuns = 3;
constexpr const char* kDate = "20261201 10:00:00";
constexpr const char* kNoWatermark = "00000000000000000000000000000000";

struct Times {
    double stall = 1e9;
    double firstRows = 1e9;
    double decoded = 1e9;
    double final = 1e9;
    void KeepFastest(const Times& run)
    {
        stall = std::min(stall, run.stall);
        firstRows = std::min(firstRows, run.firstRows);
        decoded = std::min(decoded, run.decoded);
        final = std::min(final, run.final);
    }
};

// One opening as the view sees it.
Times Open(const CT_FileInfo& file, int width, int height)
{
    RefCountImpl<CLiveEvent>* made = nullptr;
    RefCountImpl<CLiveEvent>::CreateInstance(&made);
    const RefPtr<CLiveEvent> event = RefPtr<CLiveEvent>::Adopt(made);
    ArgListQueue queue;
    const std::uint32_t cookie = event->SubscribeQueue(&queue, 1);
    Times times;
    const auto start = Steady::now();
    CheckOrExit(GetDisplayImageForFile(file, kNoWatermark, width, height, 0, kDate, event.get(), true), "the opening");
    times.stall = SecondsSince(start);
    for (;;) {
        std::uint32_t message = 0;
        ArgList delivery;
        CheckOrExit(queue.Wait(&message, &delivery, 60000) != 0, "waiting for a report");
        delivery.Release();
        ArgList* const args = event->PopArgs(cookie);
        ImageRetrievalReport report;
        CheckOrExit(args && report.Read(*args), "reading a report");
        args->Release();
        CheckOrExit(report.code != ImageRetrievalReport::Error, "the decode");
        if (report.code == ImageRetrievalReport::Progress && times.firstRows > 1e8)
            times.firstRows = SecondsSince(start);
        if (report.code == ImageRetrievalReport::Decoded)
            times.decoded = SecondsSince(start);
        if (report.code == ImageRetrievalReport::Done) {
            times.final = SecondsSince(start);
            break;
        }
    }
    (void)WaitForImageRetrieval();
    (void)event->Unsubscribe(cookie);
    return times;
}

void Print(const char* name, const Times& times, double qimage)
{
    // A cache hit reports no 3: its picture is final at once.
    const double decoded = times.decoded > 1e8 ? times.final : times.decoded;
    std::printf("%-34s %9.1f %11.1f %9.1f %11.1f %8.2f\n", name, times.stall * 1000, times.firstRows * 1000,
                decoded * 1000, times.final * 1000, times.final / qimage);
}

} // namespace

int main()
{
    const std::optional<fs::path> made = MakeBenchFolder();
    CheckOrExit(made.has_value(), "the bench folder");
    const fs::path folder = *made;
    const fs::path photo = folder / "photo.jpg";
    {
        CLiveJpegEncoder encoder;
        encoder.SetQuality(90);
        std::size_t size = 0;
        const MallocBytes bytes = encoder.Encode(PhotoLike(), size);
        CheckOrExit(bytes != nullptr, "encoding the photo");
        std::ofstream(photo, std::ios::binary).write(reinterpret_cast<const char*>(bytes.get()),
                                                     static_cast<std::streamsize>(size));
    }
    {
        fs::create_directory(folder / "profile");
        const std::unique_ptr<CUserSession> session = CUserSession::Open((folder / "profile").string());
        CheckOrExit(session != nullptr, "opening the profile");
        MediaFileCache_SetRoot((folder / "PCache").string());
        CheckOrExit(MediaFileCache_CreateFolders(), "the media file cache");
        std::string pathGuid;
        std::string fileGuid;
        CheckOrExit(DB_GetPathGuid(folder.string() + "/", pathGuid), "the folder's row");
        CheckOrExit(DB_GetFileGuid(pathGuid, "photo.jpg", fileGuid, 1), "the file's GUID");
        CT_FileInfo file;
        file.FileGUID.SetValue(fileGuid);
        file.PathGUID.SetValue(pathGuid);
        file.Name.SetValue("photo.jpg");
        file.ContentTypeFlag.SetValue("0001");
        file.Date.SetValue(kDate);
        file.IsLocalFile.Set(true);
        CheckOrExit(DB_AddRecord(&file) == 1, "the file's row");

        double qimage = 1e9;
        for (int run = 0; run < kRuns; ++run) {
            const auto start = Steady::now();
            const QImage image(QString::fromStdString(photo.string()));
            const QImage scaled = image.scaled(1024, 768, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            CheckOrExit(!scaled.isNull(), "QImage");
            qimage = std::min(qimage, SecondsSince(start));
        }

        std::printf("24 MP JPEG (%d x %d), fastest of %d runs, milliseconds\n", kPhotoWidth, kPhotoHeight, kRuns);
        std::printf("%-34s %9s %11s %9s %11s %8s\n", "", "UI stall", "first rows", "decoded", "final (cached)",
                    "/QImage");
        struct Preset {
            const char* name;
            const char* cached;
            int width;
            int height;
        };
        for (const Preset preset : {Preset{"preset 2 (1024 x 768)", "preset 2, second opening (cache)", 1024, 768},
                                    Preset{"preset 3 (6000 x 4000)", "preset 3, second opening (cache)", kPhotoWidth,
                                           kPhotoHeight}}) {
            Times first;
            Times second;
            for (int run = 0; run < kRuns; ++run) {
                (void)MediaFileCache_DeleteFileEntries(fileGuid);
                first.KeepFastest(Open(file, preset.width, preset.height));
                second.KeepFastest(Open(file, preset.width, preset.height));
            }
            Print(preset.name, first, qimage);
            Print(preset.cached, second, qimage);
        }
        std::printf("%-34s %9s %11s %9s %11.1f %8.2f\n", "QImage load and scale to 1024 x 768", "", "", "",
                    qimage * 1000, 1.0);
        MediaFileCache_SetRoot("");
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return 0;
}
