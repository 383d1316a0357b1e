// Announces 2,000 public pictures of a real profile through the share run,
// cold (every signature computed from its picture) and warm (every signature
// read back), and prints the times beside `djpeg -scale 1/8` decoding the
// same files and the sqlite3 tool reading the stored signatures, in the same
// run, with the ratios. The lists go to a host that only counts them. Each
// part runs kRuns times (cold on a fresh profile) and the fastest counts.
// Run by hand: build/bench/public_share_bench
#include "database/dispatch/DBFrontEnd.h"
#include "database/files/LocalPathFrontEnd.h"
#include "database/tables/Tables.h"
#include "imaging/UserSession.h"
#include "platform/image/Bitmap32.h"
#include "platform/image/LiveJpegEncoder.h"
#include "protocol/CsmMessage.h"
#include "ui/account/search/PublicShareHost.h"
#include "ui/account/search/PublicShareRun.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFiles = 2000;
constexpr int kRuns = 3;
constexpr const char* kClient = "C0000000000000000000000000000001";
// The profile's own GUID, which its albums are filed under.
constexpr const char* kLocalClient = "E0000000000000000000000000000001";
constexpr const char* kMachine = "D0000000000000000000000000000001";
constexpr const char* kAlbum = "A0000000000000000000000000000001";
constexpr const char* kDate = "20261201 10:00:00";

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Stands in for the signed-in program. It takes ownership of each list and frees it on return, so
// hardly any time goes to the receiving end.
class CountingHost : public IPublicShareHost {
public:
    bool IsSignedIn() override { return true; }
    void SendShareList(std::unique_ptr<csm::message>) override { ++lists; }
    void ShowStatusText(const std::string&) override {}
    // A fixed start keeps the cold and warm runs alike.
    std::size_t PickStartIndex(std::size_t) override { return 0; }

    // Atomic, so the count stays correct if lists arrive on a thread other than the one that reads
    // it.
    std::atomic<int> lists{0};
};

// A camera-sized picture (1600 x 1200) of soft colour bands, as JPEG.
std::string PictureBytes(int pattern)
{
    Bitmap32 bitmap;
    if (!bitmap.Create(1600, 1200))
        return {};
    for (int y = 0; y < 1200; ++y) {
        for (int x = 0; x < 1600; ++x) {
            std::uint8_t* const pixel = bitmap.Pixel(x, y);
            // The pattern shifts the bands of the first two channels, and the remainder wraps
            // them: x = 1599 with pattern 7 gives 228 + 217 = 445, stored as 189.
            pixel[0] = static_cast<std::uint8_t>((x / 7 + pattern * 31) % 256);
            pixel[1] = static_cast<std::uint8_t>((y / 5 + pattern * 17) % 256);
            pixel[2] = static_cast<std::uint8_t>(((x + y) / 9) % 256);
            pixel[3] = 255;
        }
    }
    std::size_t size = 0;
    CLiveJpegEncoder encoder;
    encoder.SetQuality(85);
    const MallocBytes bytes = encoder.Encode(bitmap, size);
    // JPEG data contains zero bytes, so the string is built from the size. A failed encode gives
    // an empty string.
    return bytes ? std::string(reinterpret_cast<const char*>(bytes.get()), size) : std::string();
}

// Needs an open session, as the records go into its profile. The album comes first, then the
// folder's GUID, then a file record and an album link for each picture. The first step that fails
// ends it with false.
bool FillProfile(const fs::path& pictures)
{
    CT_AlbumInfo album;
    album.AlbumGUID.SetValue(kAlbum);
    album.AlbumUserGUID.SetValue(kLocalClient);
    album.AlbumMachineGUID.SetValue(kMachine);
    album.AlbumTypeFlag.SetValue("0002");
    album.AlbumRatingFlag.SetValue("0001");
    album.AlbumName.SetValue("Holiday");
    if (DB_AddRecord(&album) != 1)
        return false;
    std::string pathGuid;
    // The folder is registered with a slash at its end, which the path itself lacks.
    if (!DB_GetPathGuid(pictures.string() + "/", pathGuid))
        return false;
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "p" + std::to_string(i) + ".jpg";
        std::string guid;
        if (!DB_GetFileGuid(pathGuid, name, guid, 1) || guid.empty())
            return false;
        CT_FileInfo file;
        file.FileGUID.SetValue(guid);
        file.PathGUID.SetValue(pathGuid);
        file.Name.SetValue(name);
        file.ContentTypeFlag.SetValue("0001");
        file.DecodeState.SetValue(2);
        file.Date.SetValue(kDate);
        file.IsLocalFile.Set(true);
        // The file record does not name the album; this link is what puts the picture in it.
        CT_AlbumToFiles link;
        link.AlbumGUID.SetValue(kAlbum);
        link.FileGUID.SetValue(guid);
        if (DB_AddRecord(&file) != 1 || DB_AddRecord(&link) != 1)
            return false;
    }
    return true;
}

// The command goes through the shell, so the time covers starting the shell and the tools as well
// as their work.
double RunTool(const std::string& command)
{
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "failed: %s\n", command.c_str());
    return Seconds(start);
}

} // namespace

int main()
{
    // The process id keeps two benchmarks running at once out of each other's folders.
    const fs::path root = fs::temp_directory_path() / ("public_share_bench_" + std::to_string(::getpid()));
    const fs::path pictures = root / "pictures";
    fs::create_directories(pictures);
    // Only eight different pictures are encoded. File i gets picture i % 8, so p0.jpg and p8.jpg
    // hold the same bytes and each picture appears 250 times.
    std::string bytes[8];
    for (int p = 0; p < 8; ++p)
        bytes[p] = PictureBytes(p);
    for (int i = 0; i < kFiles; ++i) {
        std::ofstream(pictures / ("p" + std::to_string(i) + ".jpg"), std::ios::binary) << bytes[i % 8];
    }

    const PublicShareIdentity identity{kClient, kMachine, 2000, kLocalClient};
    double cold = 1e9;
    double warm = 1e9;
    fs::path profile;
    for (int run = 0; run < kRuns; ++run) {
        // A profile of its own for each run means that no signatures are stored when the cold part
        // starts.
        profile = root / ("profile" + std::to_string(run));
        fs::create_directories(profile);
        // Declared before the host and the share run, so it is destroyed after them and the
        // profile stays open as long as they exist. It closes at the end of each round, before the
        // sqlite3 tool opens the files.
        const std::unique_ptr<CUserSession> session = CUserSession::Open(profile.string());
        if (!session || !FillProfile(pictures)) {
            std::fprintf(stderr, "the profile could not be made\n");
            return 1;
        }
        CountingHost host;
        CPublicShareRun share(host);
        // The clock starts after the profile is filled, so adding the records is not counted.
        auto start = Clock::now();
        (void)share.Start(identity);
        (void)share.WaitStopped(std::chrono::hours(1));
        cold = std::min(cold, Seconds(start));
        // The same share run starts again on the same profile, where the cold part has left its
        // signatures.
        start = Clock::now();
        (void)share.Start(identity);
        (void)share.WaitStopped(std::chrono::hours(1));
        warm = std::min(warm, Seconds(start));
        // The counter is not reset between the two parts, so the 8 covers the cold and the warm
        // announcement together.
        if (host.lists != 8)
            std::fprintf(stderr, "expected 8 lists, got %d\n", host.lists.load());
    }

    const std::string folder = pictures.string();
    double djpeg = 1e9;
    double sqlite = 1e9;
    std::string database;
    // Looks through the last run's profile for the database by trying a query on each regular
    // file. The tool fails on a file that is no database or lacks the table, so the first success
    // is the one wanted.
    for (const auto& entry : fs::directory_iterator(profile)) {
        const std::string probe = "sqlite3 '" + entry.path().string() +
                                  "' 'SELECT 1 FROM TwinspotSignatures LIMIT 1' >/dev/null 2>&1";
        if (entry.is_regular_file() && std::system(probe.c_str()) == 0) {
            database = entry.path().string();
            break;
        }
    }
    for (int run = 0; run < kRuns; ++run) {
        // The pattern stands outside the quotes so that the shell expands it. One djpeg starts per
        // picture, so 2,000 process starts are part of this time.
        djpeg = std::min(djpeg, RunTool("for f in '" + folder + "'/*.jpg; do djpeg -scale 1/8 \"$f\" >/dev/null; done"));
        if (!database.empty())
            sqlite = std::min(sqlite, RunTool("sqlite3 '" + database +
                                              "' 'SELECT FileGUID, Signature, LastUpdateDate FROM TwinspotSignatures' "
                                              ">/dev/null"));
    }
    std::printf("share run of %d pictures, cold:   %.3f s\n", kFiles, cold);
    // Compares the cold run with decoding alone; above 1 the share run took longer.
    std::printf("djpeg -scale 1/8 of the same:     %.3f s   ratio %.2f\n", djpeg, cold / djpeg);
    std::printf("share run, warm (stored):         %.3f s\n", warm);
    std::printf("sqlite3 reading the signatures:   %.3f s   ratio %.2f\n", sqlite, warm / sqlite);
    // Comes last, because the tools above still read the pictures and the last profile.
    fs::remove_all(root);
    return 0;
}
