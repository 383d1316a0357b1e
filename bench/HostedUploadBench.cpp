// Hosts an album of 50 24-megapixel JPEGs (made here, 6000 x 4000, quality
// 90) on the loopback server through HostedUploadSession: the server offers
// the thumbnail, small and large previews (96, 320 and 640 pixels) and asks
// for every one. Times the preparation (state 2 to the inquiry) and the PUTs
// (state 6 to the end), and in the same run `vipsthumbnail` making the same
// three sizes of the same files at the same quality (70) and `curl
// --upload-file` putting the same 150 cache files to the same server over one
// connection; then a second upload of the album, which encodes nothing. Goals:
// preparation no slower than vipsthumbnail, PUTs within 1.2 times curl.
// The tools run once each, as processes. A missing tool is skipped with a
// message. Run by hand: build/bench/hosted_upload_bench
#include "bench/PhotoLike.h"
#include "core/live/RefCounted.h"
#include "core/runtime/CurrentInstance.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/media/MediaFileCache.h"
#include "database/tables/LiveDB.h"
#include "database/tables/ProfileDatabases.h"
#include "database/tables/Tables.h"
#include "database/thumbnails/ThumbnailImageCache.h"
#include "imaging/LiveImageCache.h"
#include "imaging/thumbnails/AlbumThumbnails.h"
#include "netcore/VadroNetCore.h"
#include "platform/image/LiveJpegEncoder.h"
#include "platform/image/MallocBytes.h"
#include "tests/support/CoreDirectory.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/NullNetCore.h"
#include "tests/support/TempHome.h"
#include "transfers/hosted/HostedUploadRequest.h"
#include "transfers/hosted/HostedUploadSession.h"
#include "transfers/hosted/IHostedUploadHost.h"
#include "transfers/hosted/IHostedUploadSessionProgressCallback.h"

#include <stdlib.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

// The upload's file count and the JPEG quality given to vipsthumbnail. The source photos are
// encoded at their own, higher quality in main.
constexpr int kFiles = 50;
constexpr int kQuality = 70;
// Ties the folder's LocalPaths record to the FileInfo and LocalFiles records of every photo in it.
constexpr char kPathGuid[] = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
constexpr char kDate[] = "20240102 03:04:05";
// The server's default sizes of the three picture variants.
constexpr std::array<int, 3> kSizes{96, 320, 640};

double Seconds(SteadyClock::duration elapsed)
{
    return std::chrono::duration<double>(elapsed).count();
}

// When each state was first reported, and how many items were not sent.
class Timeline : public IHostedUploadSessionProgressCallback {
public:
    // Keeps only the first report of a state, so repeated progress within a state does not move
    // its time. States outside 0 to 10, the size of the array, are ignored.
    void OnProgress(int state, int, int, double) override
    {
        if (state >= 0 && state < static_cast<int>(m_first.size()) && !m_first[static_cast<std::size_t>(state)])
            m_first[static_cast<std::size_t>(state)] = SteadyClock::now();
    }
    // Each message counts as one item not sent; its text is dropped.
    void OnMessage(const std::string&) override { ++notSent; }
    bool IsCancelled() override { return false; }

    // Seconds from the first report of one state to that of another; -1
    // when either never came.
    double Between(int from, int to) const
    {
        // The states index the array unchecked, so callers must pass 0 to 10; Upload asks for 2,
        // 3, 6 and 8.
        const auto& a = m_first[static_cast<std::size_t>(from)];
        const auto& b = m_first[static_cast<std::size_t>(to)];
        return a && b ? Seconds(*b - *a) : -1;
    }

    int notSent = 0;

private:
    std::array<std::optional<SteadyClock::time_point>, 11> m_first;
};

// Leaves file names as they are and passes an upload's failure status to stderr, since the result
// number printed by main carries no text.
class QuietHost : public IHostedUploadHost {
public:
    std::string DisplayFileName(const std::string& fileName) override { return fileName; }
    void InviteUploadFailed(const std::string& batchGuid, const std::string& status) override
    {
        std::fprintf(stderr, "upload of batch %s failed: %s\n", batchGuid.c_str(), status.c_str());
    }
};

// The values of -1 mean "not measured". They are returned unchanged when the batch record cannot
// be added, and main then sees a nonzero result and exits with 1.
struct UploadRun {
    int result = -1;
    double prepare = -1;
    double upload = -1;
    double total = -1;
    int notSent = 0;
};

// Records an invite batch, then runs one session for it in the calling thread. The batch GUID is
// also the request's invite coupon, and main passes a different one for each upload. The files are
// given by GUID and not by path.
UploadRun Upload(const std::vector<std::string>& files, const std::string& batchGuid)
{
    CT_InviteBatch batch;
    batch.BatchGUID.SetValue(batchGuid);
    batch.BatchDate.SetValue(kDate);
    batch.BatchStatus.SetValue("1001");
    if (DB_AddRecord(&batch) != 1)
        return {};
    HostedUploadRequest request;
    request.recipients = {{1, "ann@example.org", "c1"}};
    request.inviteCoupon = batchGuid;
    request.inviteType = "0001";
    request.albumGuid = "DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD";
    request.albumName = "Bench";
    request.mediaCount = static_cast<int>(files.size());
    Timeline timeline;
    QuietHost host;
    UploadRun run;
    // The clock starts before the session is built and stops after the inner block has destroyed
    // it, so total includes setup and teardown as well as Run. timeline and host are declared
    // outside the block because the session is given pointers to them.
    const auto start = SteadyClock::now();
    {
        // Pictures need no overlay art.
        HostedUploadSession session(files, request, &timeline, &host, BitmapResourceLoader());
        run.result = session.Run();
    }
    run.total = Seconds(SteadyClock::now() - start);
    // Preparation runs from the first report of state 2 to that of state 3, and the PUTs from
    // state 6 to state 8. A run that stops before one of these leaves -1 for that span.
    run.prepare = timeline.Between(2, 3);
    run.upload = timeline.Between(6, 8);
    run.notSent = timeline.notSent;
    return run;
}

bool HasTool(const char* name)
{
    // The shell's own "command -v" exits with 0 only when it finds the name, so the tool itself is
    // not started.
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Seconds the command took, or nothing when it failed.
std::optional<double> TimeCommand(const std::string& command)
{
    const auto start = SteadyClock::now();
    // std::system waits for the command, so the time includes starting the shell and the tool.
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
        return std::nullopt;
    return Seconds(SteadyClock::now() - start);
}

// The three sizes of every photo, one vipsthumbnail run a size.
std::optional<double> TimeVips(const std::vector<fs::path>& photos, const fs::path& out)
{
    fs::create_directories(out);
    double total = 0;
    for (const int size : kSizes) {
        // vipsthumbnail replaces %s with the input's base name, so photo00.jpg at 96 becomes
        // photo00_96.jpg, scaled to fit a 96 x 96 box. The bracketed Q is its JPEG save quality.
        // All photos go on one command line, so the tool starts once a size, three times in all.
        std::string command = "vipsthumbnail -s " + std::to_string(size) + "x" + std::to_string(size) + " -o '"
                              + (out / ("%s_" + std::to_string(size) + ".jpg")).string() + "[Q="
                              + std::to_string(kQuality) + "]'";
        for (const fs::path& photo : photos)
            command += " '" + photo.string() + "'";
        const std::optional<double> seconds = TimeCommand(command);
        // One failed size drops the whole measurement, since a total of fewer sizes would not
        // compare with the session's preparation.
        if (!seconds)
            return std::nullopt;
        total += *seconds;
    }
    return total;
}

// The cache files of the album's pictures in one curl run, each PUT with the
// two headers to the server's upload address over one connection.
std::optional<double> TimeCurl(const std::vector<fs::path>& files, const tulk::test::LoopbackServer& server,
                               const fs::path& config)
{
    {
        // The enclosing block closes the file, and so flushes it, before curl reads it.
        std::ofstream out(config);
        for (std::size_t i = 0; i < files.size(); ++i) {
            out << "url = \"" << server.HttpsUrl("/upload/CURL") << "\"\n"
                << "upload-file = \"" << files[i].string() << "\"\n"
                << "header = \"X-Vadro-Session-Token: CURL\"\n"
                << "header = \"X-Vadro-Item-Token: I" << i << "\"\n"
                << "cacert = \"" << server.CaPath() << "\"\n"
                << "output = \"/dev/null\"\n"
                << "silent\nfail\n";
            // curl forgets the options at "next", which is why each section repeats the
            // certificate and headers. The last section has none after it: 150 files give 149 of
            // them.
            if (i + 1 < files.size())
                out << "next\n";
        }
    }
    return TimeCommand("curl -K '" + config.string() + "'");
}

// A ratio below 1 means the program was faster than the tool. For example, 11.0 s against 10.0 s
// is 1.10, which meets a goal of 1.2 and misses one of 1.0. The check for a zero time keeps the
// division valid.
void PrintRatio(const char* what, double ours, std::optional<double> theirs, const char* tool, double goal)
{
    if (!theirs || *theirs <= 0) {
        std::printf("%-12s %.3f s; %s skipped (not installed or failed)\n", what, ours, tool);
        return;
    }
    const double ratio = ours / *theirs;
    std::printf("%-12s %.3f s, %s %.3f s, ratio %.2f (goal <= %.2f: %s)\n", what, ours, tool, *theirs, ratio, goal,
                ratio <= goal ? "met" : "missed");
}

} // namespace

int main()
{
    // Photos, profile, temporary files and the tools' output all lie under this folder. Being the
    // first local, it is destroyed last.
    const tulk::test::TempHome home;
    const fs::path folder = home.path() / "profile";
    const fs::path photos = home.path() / "photos";
    const fs::path temp = home.path() / "tmp";
    for (const fs::path& made : {folder, photos, temp})
        fs::create_directories(made);
    ::setenv("TMPDIR", temp.c_str(), 1);

    tulk::test::LoopbackServer server;
    if (!server.IsRunning() || server.Command("directory endpoints") != "ok" || server.Command("hosted_reset") != "ok") {
        std::fprintf(stderr, "the loopback server did not start\n");
        return 1;
    }
    // The core gets raw pointers to these two, so main holds the references until after Shutdown.
    const auto events = MakeRefCounted<tulk::test::NullEventHandler>();
    const auto peers = MakeRefCounted<tulk::test::NullDatabase>();
    VadroNetCore* core = nullptr;
    if (VadroNetCore::Startup(events.get(), peers.get(), tulk::test::NoPeerRequests(), Clock::Real(), &core) != VNC_OK)
        return 1;
    // The directory is fetched from the loopback server before any upload starts, so the core's
    // addresses are in place when the session needs them.
    if (server.Command("directory plain") != "ok"
        || !tulk::test::FetchCoreDirectory(core, server.CaPath(), server.HttpsUrl("/directory"))) {
        std::fprintf(stderr, "the directory could not be fetched\n");
        return 1;
    }

    int status = 0;
    {
        // The inner block ends the life of the databases object and the image cache before the
        // core is shut down below; status is declared outside it to carry the outcome past that
        // point.
        const CProfileDatabases databases;
        // The order matters and the chain stops at the first failure: databases, then dispatch,
        // then the cache's root, and last the folders under that root.
        if (!OpenDatabases(folder.string() + "/") || !StartDatabaseDispatch()
            || MediaFileCache_SetRoot((folder / "PCache").string()) != 1 || !MediaFileCache_CreateFolders()) {
            std::fprintf(stderr, "could not open the profile\n");
            return 1;
        }
        CLiveImageCache imageCache;
        // Makes this cache the current one for code that looks it up through CurrentInstance. It
        // is declared after the cache, so it ends before the cache is destroyed.
        const CurrentInstance<IThumbnailImageCache>::Scope imageCacheCurrent(imageCache);

        std::printf("making %d photos of %d x %d...\n", kFiles, kPhotoWidth, kPhotoHeight);
        std::size_t size = 0;
        MallocBytes bytes;
        {
            // The picture is drawn and encoded once, and the same bytes are written to all 50
            // files. Each file has its own GUID and name, so the session and vipsthumbnail still
            // handle 50 separate photos.
            CLiveJpegEncoder encoder;
            encoder.SetQuality(90);
            bytes = encoder.Encode(PhotoLike(), size);
        }
        if (!bytes) {
            std::fprintf(stderr, "could not encode the photo\n");
            return 1;
        }
        CT_LocalPaths path;
        // The file records below hold only a name and this GUID, so the folder's path comes from
        // this record. PathName ends in a slash, ready for the name to follow.
        path.PathGUID.SetValue(kPathGuid);
        path.PathName.SetValue(photos.string() + "/");
        (void)DB_AddRecord(&path);
        std::vector<std::string> guids;
        std::vector<fs::path> files;
        for (int i = 0; i < kFiles; ++i) {
            char name[32];
            std::snprintf(name, sizeof(name), "photo%02d.jpg", i);
            files.push_back(photos / name);
            // The stream is a temporary, closed at the end of the statement, so the photo is
            // complete before its records are added.
            std::ofstream(files.back(), std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.get()), static_cast<std::streamsize>(size));
            char guid[33];
            // An F and 31 zero-padded digits make 32 characters, and the terminator fills the
            // array of 33. For i = 7 that is F, thirty zeros and a 7.
            std::snprintf(guid, sizeof(guid), "F%031d", i);
            guids.emplace_back(guid);
            // Each photo needs two records sharing one FileGUID: FileInfo describes the picture,
            // and LocalFiles says which name in which folder holds it. ResX and ResY must match
            // the size of the encoded photo.
            CT_FileInfo info;
            info.FileGUID.SetValue(guid);
            info.Name.SetValue(name);
            info.PathGUID.SetValue(kPathGuid);
            info.Date.SetValue(kDate);
            info.ContentTypeFlag.SetValue("0001");
            info.ResX.SetValue(kPhotoWidth);
            info.ResY.SetValue(kPhotoHeight);
            CT_LocalFiles local;
            local.PathGUID.SetValue(kPathGuid);
            local.Filename.SetValue(name);
            local.FileGUID.SetValue(guid);
            if (DB_AddRecord(&info) != 1 || DB_AddRecord(&local) != 1) {
                std::fprintf(stderr, "could not add the file records\n");
                return 1;
            }
        }

        (void)server.Command("clear");
        // The cache folder is still new here, so this upload has every preview to make.
        const UploadRun first = Upload(guids, "B0000000000000000000000000000001");
        // Read before the next "clear", so that the figures belong to the first upload alone.
        const std::string puts = server.Command("count");
        const std::string connections = server.Command("connections");
        // Collected before the second upload, this is both the list of files curl will send and
        // the base for counting new cache files. Three sizes of 50 photos make 150.
        std::vector<fs::path> cached;
        for (const auto& entry : fs::recursive_directory_iterator(folder / "PCache"))
            if (entry.is_regular_file())
                cached.push_back(entry.path());
        (void)server.Command("clear");
        // The same photos under a new batch: the previews are already in the cache, so the
        // preparation time shows what is left without encoding.
        const UploadRun second = Upload(guids, "B0000000000000000000000000000002");
        std::size_t cachedAfter = 0;
        for (const auto& entry : fs::recursive_directory_iterator(folder / "PCache"))
            cachedAfter += entry.is_regular_file() ? 1U : 0U;

        // The tools run only after both uploads, so they do not share the machine with them.
        // vipsthumbnail writes outside PCache and leaves the cache count alone.
        std::optional<double> vips;
        if (HasTool("vipsthumbnail"))
            vips = TimeVips(files, home.path() / "vips");
        else
            std::printf("vipsthumbnail is not installed (Debian package libvips-tools): its part is skipped\n");
        std::optional<double> curl;
        (void)server.Command("clear");
        if (HasTool("curl"))
            curl = TimeCurl(cached, server, home.path() / "puts.conf");
        else
            std::printf("curl is not installed: its part is skipped\n");
        // The server was cleared just before curl, so these counts are curl's own and can be set
        // beside those of the first upload.
        const std::string curlRequests = server.Command("count");
        const std::string curlConnections = server.Command("connections");

        std::printf("first upload: result %d, %zu cache files, %s requests (%s new connections), %d not sent, "
                    "%.3f s in all\n",
                    first.result, cached.size(), puts.c_str(), connections.c_str(), first.notSent, first.total);
        PrintRatio("preparation", first.prepare, vips, "vipsthumbnail", 1.0);
        PrintRatio("PUTs", first.upload, curl, "curl", 1.2);
        std::printf("curl: %s requests (%s new connections)\n", curlRequests.c_str(), curlConnections.c_str());
        std::printf("second upload: result %d, preparation %.3f s, PUTs %.3f s, %.3f s in all, %zu new cache "
                    "files\n",
                    second.result, second.prepare, second.upload, second.total, cachedAfter - cached.size());
        // Only the uploads decide the exit status: both must return 0 and the second must leave
        // the number of cache files as it was. A missed goal or a skipped tool is printed but
        // still exits with 0.
        status = first.result == 0 && second.result == 0 && cachedAfter == cached.size() ? 0 : 1;
    }
    MediaFileCache_SetRoot("");
    (void)VadroNetCore::Shutdown();
    return status;
}
