// Scans a watched folder of 10,000 small JPEG pictures into its album through
// the watched-folder and database dispatchers, and prints the time beside
// `find` listing the same folder and plain sqlite3 inserting the same rows
// (the LocalPaths, LocalFiles, FileInfo, AlbumInfo and AlbumToFiles rows the
// scan wrote, read back and inserted in one transaction with the same schema
// and indexes), in the same run, with the ratios. While the scan runs, a
// second thread keeps running small commands on the database dispatcher, as
// windows do, and the longest one of them waited is printed too. Each part
// runs kRuns times on fresh database files and the fastest run counts.
// Run by hand: build/bench/watched_folder_scan_bench
#include "bench/BenchIdentityHost.h"
#include "bench/ScanRows.h"
#include "core/runtime/CurrentInstance.h"
#include "core/threads/LiveCmd.h"
#include "core/settings/LiveOption.h"
#include "core/live/MapStringToPtr.h"
#include "core/live/Object.h"
#include "database/watched/CacheWatched.h"
#include "database/dispatch/DBDispatch.h"
#include "database/files/FilePathFunctions.h"
#include "database/tables/LiveDB.h"
#include "database/tables/ProfileDatabases.h"
#include "database/tables/Tables.h"
#include "database/thumbnails/ThumbnailImageCache.h"
#include "database/dispatch/WFDispatch.h"
#include "database/watched/WatchedFolderHost.h"
#include "database/watched/WatchedFolderScan.h"
#include "imaging/LiveImageCache.h"

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFiles = 10000;
constexpr int kRuns = 3;
const std::vector<std::string> kTables = {"LocalPaths", "LocalFiles", "FileInfo", "AlbumInfo", "AlbumToFiles"};

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A window's small command: the time from its post to its end is what the
// window waits.
class PingCmd : public CLiveCmd {
public:
    PingCmd() : CLiveCmd(kNoCullKey) {}
    int Execute() override { return 1; }
};

struct ScanRun {
    double seconds = 0;
    int count = 0;
    double longestWindowWait = 0;
    int windowCommands = 0;
};

ScanRun ScanThroughDispatchers(const std::string& dbFolder, const std::string& pictures)
{
    const CProfileDatabases databases;
    BenchIdentityHost host;
    CLiveImageCache pictureSide;
    const CurrentInstance<IWatchedFolderHost>::Scope hostCurrent(host);
    const CurrentInstance<IThumbnailImageCache>::Scope picturesCurrent(pictureSide);
    if (!OpenDatabases(dbFolder) || !StartDatabaseDispatch() || !StartWatchedFolderDispatch()) {
        std::fprintf(stderr, "cannot open the databases in %s\n", dbFolder.c_str());
        std::exit(1);
    }
    std::string pathGuid;
    if (!DB_GetFolderPathGuid(pictures, pathGuid)) {
        std::fprintf(stderr, "no PathGUID for %s\n", pictures.c_str());
        std::exit(1);
    }
    CMapStringToPtr records;
    auto record = std::make_unique<CT_WatchedLocalFolderList>();
    record->WatchedFolderGUID.SetValue(pathGuid);
    records.SetAt(pathGuid, ObjectValue(record.release()));
    host.WatchedFolders().TakeRecords(records);

    ScanRun run;
    std::atomic<bool> scanning{true};
    std::thread window([&run, &scanning] {
        while (scanning) {
            PingCmd ping;
            const auto posted = Clock::now();
            if (!RunDbCommandNow(ping))
                break;
            run.longestWindowWait = std::max(run.longestWindowWait, Seconds(posted));
            ++run.windowCommands;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // Queued as the main window queues it; the answer comes on the worker.
    std::promise<int> answer;
    std::future<int> counted = answer.get_future();
    const auto start = Clock::now();
    if (WF_QueueFullScan(
            host.WatchedFolders(),
            [](std::function<void()> call) {
                call();
                return true;
            },
            [&answer](int count) { answer.set_value(count); }))
        run.count = counted.get();
    else
        std::fprintf(stderr, "the scan could not run\n");
    run.seconds = Seconds(start);
    scanning = false;
    window.join();
    DispatchStop(GetWFDispatch());
    DispatchStop(GetDBDispatch());
    CloseDatabases();
    return run;
}

} // namespace

int main()
{
    std::string pattern = (fs::temp_directory_path() / "tulk-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path root = pattern;
    const fs::path pictures = root / "Holiday";
    fs::create_directory(pictures);
    const std::vector<unsigned char> jpeg = TinyJpeg();
    for (int i = 0; i < kFiles; ++i) {
        std::ofstream out(pictures / ("IMG_" + std::to_string(i) + ".jpg"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
    }

    ScanRun scan;
    double find = 0;
    double plain = 0;
    int listed = 0;
    int plainRows = 0;
    for (int run = 0; run < kRuns; ++run) {
        const fs::path runFolder = root / ("run" + std::to_string(run));
        fs::create_directory(runFolder);
        const ScanRun scanned = ScanThroughDispatchers(runFolder.string(), pictures.string());
        if (scanned.count != kFiles)
            std::fprintf(stderr, "the scan counted %d new files\n", scanned.count);
        if (run == 0 || scanned.seconds < scan.seconds)
            scan = scanned;
        const double found =
            TimeCommandLines("find '" + pictures.string() + "' -maxdepth 1 -type f -name '*.jpg'", listed);
        find = run == 0 ? found : std::min(find, found);
        const std::vector<TableCopy> tables = ReadScanRows((runFolder / CLiveDB().GetFileName()).string(), kTables);
        const double inserted = PlainSqliteInsert((runFolder / "plain.db").string(), tables, plainRows);
        plain = run == 0 ? inserted : std::min(plain, inserted);
        fs::remove_all(runFolder);
    }
    std::printf("a watched folder of %d pictures (%zu-byte JPEGs), fastest of %d runs\n", kFiles, jpeg.size(), kRuns);
    std::printf("  full scan into the album:          %8.3f s  (%9.0f files/s, %d new)\n", scan.seconds,
                kFiles / scan.seconds, scan.count);
    std::printf("  find listing the folder:           %8.3f s  (%d files)\n", find, listed);
    std::printf("  plain sqlite3, the same %d rows:%8.3f s  (one transaction)\n", plainRows, plain);
    std::printf("  ratio scan / find:                 %8.1f\n", scan.seconds / find);
    std::printf("  ratio scan / plain sqlite3:        %8.1f\n", scan.seconds / plain);
    std::printf("  a window's command during the scan: longest wait %.1f ms of %d\n",
                scan.longestWindowWait * 1000, scan.windowCommands);
    fs::remove_all(root);
    return 0;
}
