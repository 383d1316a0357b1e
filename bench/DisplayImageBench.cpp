// Opens a 24-megapixel photo-like JPEG made at bench time (6000 x 4000,
// quality 90) the way the image viewer does, its pictures decoded in the
// decode workers as the program's are, at preset 2 (1024 x 768) and
// preset 3 (the picture's own size), decoded progressively where the viewer
// allows it (at the picture's own size) and no watermark: timed from the
// call to the first rows reported (what the view paints first), to the whole
// picture decoded and to the final picture (encoded and cached), with the
// longest stall of the calling thread (the call itself; the decode runs on
// its own thread).
// Then the second opening of each, from the media file cache. Beside them,
// QImage loading the same file and scaling it to 1024 x 768. Each the
// fastest of kRuns runs; the first openings start from an empty cache.
// Then the remote half: bob opens alice's copy of the photo over the rig's
// router (the loopback server, the router and two headless viewer clients
// run as programs of their own on 127.0.0.1), at preset 2, again from bob's
// cache, at preset 3 and turned by 90 degrees at preset 2 (shown unturned
// as it arrives, then turned); each a file of its own per run, so every first opening
// pulls. Timed inside bob from the call to the first rows and to the final
// picture, with the time the call held bob's calling thread.
// Run by hand, in the loopback-only wrapper:
// scripts/loopback-only build/bench/display_image_bench
#include "bench/ContactPair.h"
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
#include "platform/image/DecodeWorkerPool.h"
#include "platform/image/LiveJpegEncoder.h"
#include "tests/support/PeerProgram.h"
#include "ui/account/viewers/ImageRetrieval.h"
#include "ui/account/viewers/ImageRetrievalReport.h"
#include "ui/account/viewers/ViewerItemShow.h"

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using tulk::test::PeerProgram;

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

// One opening as the view sees it, asked for as the viewer asks for a
// local picture at the preset.
Times Open(const CT_FileInfo& file, int preset)
{
    const ViewerRequest request = GetViewerRequest("0001", true, kPhotoWidth, kPhotoHeight,
                                                   static_cast<std::uint32_t>(preset), 0);
    RefCountImpl<CLiveEvent>* made = nullptr;
    RefCountImpl<CLiveEvent>::CreateInstance(&made);
    const RefPtr<CLiveEvent> event = RefPtr<CLiveEvent>::Adopt(made);
    ArgListQueue queue;
    const std::uint32_t cookie = event->SubscribeQueue(&queue, 1);
    Times times;
    const auto start = Steady::now();
    CheckOrExit(GetDisplayImageForFile(file, kNoWatermark, request.width, request.height, 0, kDate, event.get(),
                                       request.progressive),
                "the opening");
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
    // A cache hit reports no 3: its picture is final at once. A whole decode
    // reports no rows: the view paints them all once the picture is decoded.
    const double decoded = times.decoded > 1e8 ? times.final : times.decoded;
    const double firstRows = times.firstRows > 1e8 ? decoded : times.firstRows;
    std::printf("%-34s %9.1f %11.1f %9.1f %11.1f %8.2f\n", name, times.stall * 1000, firstRows * 1000,
                decoded * 1000, times.final * 1000, times.final / qimage);
}

const std::string& kAlice = ContactPair::kAlice;
const std::string kAlbum = "A1B00000000000000000000000000058";

void Expect(PeerProgram& program, const std::string& line, const std::string& answer)
{
    CheckOrExit(program.Command(line) == answer, line.c_str());
}

// Bob's opening of one of alice's files as his viewer asks for it.
Times Display(PeerProgram& bob, const std::string& file, int width, int height, int rotation)
{
    Expect(bob, "display " + kAlice + " " + file + " " + std::to_string(width) + " " + std::to_string(height) + " " +
                    std::to_string(rotation),
           "ok");
    const std::string shown = bob.Command("displayed");
    char codes[256] = {};
    int shownWidth = 0;
    int shownHeight = 0;
    double firstRows = 0;
    double final = 0;
    double stall = 0;
    CheckOrExit(std::sscanf(shown.c_str(), "ok %255s %d %d %lf %lf %lf", codes, &shownWidth, &shownHeight,
                            &firstRows, &final, &stall) == 6,
                shown.c_str());
    const std::string reported = codes;
    CheckOrExit(reported.find('4') == std::string::npos && reported.back() == '5', shown.c_str());
    Times times;
    times.stall = stall / 1000;
    // A cache hit reports its rows at once.
    times.firstRows = (firstRows < 0 ? final : firstRows) / 1000;
    times.final = final / 1000;
    return times;
}

void PrintRemote(const char* name, const Times& times)
{
    std::printf("%-34s %9.1f %11.1f %11.1f\n", name, times.stall * 1000, times.firstRows * 1000, times.final * 1000);
}

void RemoteHalf(const fs::path& photo)
{
    ContactPair pair("VIEWER_CLIENT");
    CheckOrExit(pair.Failure().empty(), pair.Failure().c_str());
    PeerProgram& alice = pair.Alice();
    PeerProgram& bob = pair.Bob();
    Expect(alice, "mkalbum " + kAlbum + " public root Photos", "ok");

    struct Case {
        const char* name;
        const char* again; // the second opening's name, or none
        int width;
        int height;
        int rotation;
        Times first;
        Times second;
    };
    std::vector<Case> cases{{"remote preset 2", "remote preset 2, second (cache)", 1024, 768, 0, {}, {}},
                            {"remote preset 3", nullptr, kPhotoWidth, kPhotoHeight, 0, {}, {}},
                            {"remote preset 2 turned 90", "remote turned 90, second (cache)", 1024, 768, 90, {}, {}}};
    int files = 0;
    for (int run = 0; run < kRuns; ++run)
        for (Case& one : cases) {
            const std::string number = std::to_string(++files);
            const std::string file = "F1E0" + std::string(28 - number.size(), '0') + number;
            Expect(alice, "addfile " + kAlbum + " " + file + " from " + photo.string(), "ok");
            one.first.KeepFastest(Display(bob, file, one.width, one.height, one.rotation));
            if (one.again)
                one.second.KeepFastest(Display(bob, file, one.width, one.height, one.rotation));
        }

    std::printf("\nbob opening alice's copy over the router, fastest of %d runs, milliseconds\n", kRuns);
    std::printf("%-34s %9s %11s %11s\n", "", "UI stall", "first rows", "final");
    for (const Case& one : cases) {
        PrintRemote(one.name, one.first);
        if (one.again)
            PrintRemote(one.again, one.second);
    }
    CheckOrExit(pair.Stop(), "stopping the clients");
}

} // namespace

int main()
{
    const std::optional<fs::path> made = MakeBenchFolder();
    CheckOrExit(made.has_value(), "the bench folder");
    const fs::path folder = *made;
    const fs::path photo = folder / "photo.jpg";
    DecodeWorkerPool workers(
        (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "app" / "tulkdecode").string());
    const DecodeWorkerPool::Scope workersCurrent(workers);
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
            int preset;
        };
        for (const Preset preset : {Preset{"preset 2 (1024 x 768)", "preset 2, second opening (cache)", 2},
                                    Preset{"preset 3 (6000 x 4000)", "preset 3, second opening (cache)", 3}}) {
            Times first;
            Times second;
            for (int run = 0; run < kRuns; ++run) {
                (void)MediaFileCache_DeleteFileEntries(fileGuid);
                first.KeepFastest(Open(file, preset.preset));
                second.KeepFastest(Open(file, preset.preset));
            }
            Print(preset.name, first, qimage);
            Print(preset.cached, second, qimage);
        }
        std::printf("%-34s %9s %11s %9s %11.1f %8.2f\n", "QImage load and scale to 1024 x 768", "", "", "",
                    qimage * 1000, 1.0);
        MediaFileCache_SetRoot("");
    }
    RemoteHalf(photo);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return 0;
}
