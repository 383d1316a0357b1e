// Scans a tree of 10,000 small JPEG pictures in 200 folders into albums with
// the instant album builder (its own thread, the database dispatcher, one
// album per folder), then scans the same tree again, which must write
// nothing. In the same run it times `find` listing the tree, ImageMagick's
// `identify -ping` reading the same files' headers, and plain sqlite3
// inserting the rows the first scan wrote (read back, same schema and
// indexes, one transaction), and prints the ratios. The goal: the first scan
// within twice `identify -ping` plus plain sqlite3. A tool that is missing is
// said so and its ratio left out. Each part runs kRuns times on fresh
// database files and the fastest run counts.
// Run by hand: build/bench/scan_album_bench
#include "bench/BenchIdentityHost.h"
#include "bench/PlainSqlite.h"
#include "bench/ScanRows.h"
#include "core/live/BaseCollection.h"
#include "core/runtime/CurrentInstance.h"
#include "database/albums/AlbumManager.h"
#include "database/dispatch/DBDispatch.h"
#include "database/tables/LiveDB.h"
#include "database/tables/ProfileDatabases.h"
#include "database/watched/WatchedFolderHost.h"
#include "ui/albums/ScanAlbumBuilder.h"
#include "ui/albums/ScanAlbumBuilderProgressCallback.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFolders = 200;
constexpr int kFilesPerFolder = 50;
// Each scan is checked against this count, and the files/s rate is worked out from it: 200 * 50 =
// 10,000.
constexpr int kFiles = kFolders * kFilesPerFolder;
constexpr int kRuns = 3;
// ReadScanRows keeps this order, so the compared text and the plain inserts follow it too. A table
// left out here is neither checked for writes nor part of the sqlite3 time.
const std::vector<std::string> kTables = {"LocalPaths", "LocalFiles", "FileInfo", "AlbumInfo", "AParent",
                                          "AlbumToFiles"};

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Counts what the scan reports; never stops it.
class Counter : public IScanAlbumBuilderProgressCallback {
public:
    void OnFileAdded(const std::string&) override { ++files; }
    void OnScanningFolder(const std::string&) override {}
    void OnAlbumCreated(const std::string&) override { ++albums; }
    void OnScanFinished() override {}
    bool IsCancelled() override { return false; }

    // Atomic because the builder reports from its own thread while Scan reads the totals on the
    // caller's.
    std::atomic<int> files{0};
    std::atomic<int> albums{0};
};

struct ScanRun {
    double seconds = 0;
    int files = 0;
    int albums = 0;
};

// The clock runs from Start to the end of the builder's thread; main's later wait for the idle
// database is not counted. The counter is destroyed before the builder, so the thread must have
// ended before this returns, which WaitForThread sees to.
ScanRun Scan(const std::string& tree)
{
    ScanAlbumBuilder builder(tree, nullptr, true, false);
    Counter counter;
    builder.SetCallback(&counter);
    const auto start = Clock::now();
    builder.Start();
    builder.WaitForThread();
    return {Seconds(start), counter.files.load(), counter.albums.load()};
}

// Every value of the scan's tables as text, table by table: two equal texts
// mean nothing was written in between.
std::string TablesText(const std::string& path)
{
    std::string text;
    for (const TableCopy& table : ReadScanRows(path, kTables)) {
        text += table.name + "\n";
        for (const auto& row : table.rows) {
            for (sqlite3_value* value : row) {
                // SQLite gives a null pointer for NULL, which std::string cannot append, so such a
                // value becomes an empty field.
                const unsigned char* const bytes = sqlite3_value_text(value);
                text += bytes ? reinterpret_cast<const char*>(bytes) : "";
                // The separator keeps the column borders visible: the values 1 and 23 give 1|23|,
                // while 12 and 3 give 12|3|.
                text += '|';
            }
            text += '\n';
        }
    }
    return text;
}

bool HaveTool(const char* name)
{
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Run 0 is stored whatever its value, because best starts at 0 and no measured time would be below
// that. Times of 0.8, 0.6 and 0.7 leave 0.8, 0.6 and 0.6 in turn.
void Keep(double& best, double seconds, int run)
{
    if (run == 0 || seconds < best)
        best = seconds;
}

} // namespace

int main()
{
    const std::optional<fs::path> made = MakeBenchFolder();
    if (!made) {
        std::fprintf(stderr, "cannot make a folder to work in\n");
        return 1;
    }
    const fs::path root = *made;
    const fs::path tree = root / "Pictures";
    const std::vector<unsigned char> jpeg = TinyJpeg();
    for (int folder = 0; folder < kFolders; ++folder) {
        const fs::path dir = tree / ("Day " + std::to_string(folder));
        fs::create_directories(dir);
        for (int i = 0; i < kFilesPerFolder; ++i) {
            std::ofstream out(dir / ("IMG_" + std::to_string(i) + ".jpg"), std::ios::binary);
            out.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
        }
    }
    const bool haveFind = HaveTool("find");
    const bool haveIdentify = HaveTool("identify");

    ScanRun first;
    ScanRun again;
    bool wroteNothing = true;
    double find = 0;
    double identify = 0;
    double plain = 0;
    int listed = 0;
    int identified = 0;
    int plainRows = 0;
    const std::string quoted = "'" + tree.string() + "'";
    for (int run = 0; run < kRuns; ++run) {
        const fs::path runFolder = root / ("run" + std::to_string(run));
        fs::create_directory(runFolder);
        const std::string mainFile = (runFolder / CLiveDB().GetFileName()).string();
        {
            // The program state of one run lives in this block, so it is torn down before the file
            // is read for the plain insert and the folder is removed.
            const CProfileDatabases databases;
            BenchIdentityHost host;
            const CurrentInstance<IWatchedFolderHost>::Scope hostCurrent(host);
            const std::unique_ptr<CSelfManagedCollection> albums(CSelfManagedCollection::Create("OwnAlbums"));
            // This stores a bare pointer while the unique_ptr keeps ownership, so it has to be
            // cleared before the block ends.
            LocalAlbumCollection.store(albums.get());
            if (!OpenDatabases(runFolder.string()) || !StartDatabaseDispatch()) {
                std::fprintf(stderr, "cannot open the databases in %s\n", runFolder.c_str());
                return 1;
            }
            const ScanRun scanned = Scan(tree.string());
            (void)WaitForDatabaseIdle();
            // Read only once the database is idle: a write of the first scan still queued here
            // would land after this text and look like one of the second scan.
            const std::string afterFirst = TablesText(mainFile);
            const ScanRun rescanned = Scan(tree.string());
            (void)WaitForDatabaseIdle();
            // One run that wrote something makes this false for good. A repeat scan passes when it
            // reports no new album and leaves the text of the tables unchanged.
            wroteNothing = wroteNothing && rescanned.albums == 0 && TablesText(mainFile) == afterFirst;
            // The shutdown mirrors the start in reverse: dispatcher, databases, then the pointer,
            // while the collection it points to still exists.
            DispatchStop(GetDBDispatch());
            CloseDatabases();
            LocalAlbumCollection.store(nullptr);
            if (scanned.files != kFiles || rescanned.files != kFiles)
                std::fprintf(stderr, "the scans reported %d and %d files\n", scanned.files, rescanned.files);
            // The whole ScanRun is kept, so the printed counts belong to the fastest run. The two
            // scans are picked separately and may come from different runs.
            if (run == 0 || scanned.seconds < first.seconds)
                first = scanned;
            if (run == 0 || rescanned.seconds < again.seconds)
                again = rescanned;
        }
        if (haveFind)
            Keep(find, TimeCommandLines("find " + quoted + " -type f -name '*.jpg'", listed), run);
        // Folder names contain a space ("Day 0"), so find separates the paths with null bytes for
        // xargs. identify prints one line per picture, which makes the line count the number of
        // pictures read. The time includes find and xargs, and without find there are no paths,
        // hence the double condition.
        if (haveIdentify && haveFind) {
            Keep(identify,
                 TimeCommandLines("find " + quoted + " -type f -name '*.jpg' -print0 | xargs -0 identify -ping "
                                  "-format '%w %h\\n' 2>/dev/null",
                                  identified),
                 run);
        }
        // The copying is not timed. The second scan has run by now, so these are the first scan's
        // rows only as long as wroteNothing holds.
        const std::vector<TableCopy> tables = ReadScanRows(mainFile, kTables);
        Keep(plain, PlainSqliteInsert((runFolder / "plain.db").string(), tables, plainRows), run);
        fs::remove_all(runFolder);
    }

    std::printf("%d pictures (%zu-byte JPEGs) in %d folders, fastest of %d runs\n", kFiles, jpeg.size(), kFolders,
                kRuns);
    std::printf("  first scan into albums:            %8.3f s  (%8.0f files/s, %d files, %d albums)\n", first.seconds,
                kFiles / first.seconds, first.files, first.albums);
    std::printf("  scan again:                        %8.3f s  (%d files reported, %s)\n", again.seconds, again.files,
                wroteNothing ? "wrote nothing" : "WROTE ROWS");
    if (haveFind)
        std::printf("  find over the tree:                %8.3f s  (%d files)\n", find, listed);
    else
        std::printf("  find over the tree:                not installed\n");
    if (haveIdentify && haveFind)
        std::printf("  identify -ping over the files:     %8.3f s  (%d files)\n", identify, identified);
    else
        std::printf("  identify -ping over the files:     not installed (imagemagick)\n");
    std::printf("  plain sqlite3, the same %d rows:%8.3f s  (one transaction)\n", plainRows, plain);
    if (haveFind)
        std::printf("  ratio first scan / find:           %8.1f\n", first.seconds / find);
    std::printf("  ratio first scan / plain sqlite3:  %8.1f\n", first.seconds / plain);
    if (haveIdentify && haveFind) {
        // Header reading and row writing are added up as the reference. With 0.9 s for the scan,
        // 0.4 s for identify and 0.1 s for sqlite3, the ratio is 0.9 / 0.5 = 1.8 and the goal is
        // met.
        const double ratio = first.seconds / (identify + plain);
        std::printf("  ratio first scan / (identify -ping + plain sqlite3): %.2f  (goal at most 2: %s)\n", ratio,
                    ratio <= 2.0 ? "met" : "missed");
        std::printf("  ratio scan again / identify -ping: %8.2f\n", again.seconds / identify);
    }
    fs::remove_all(root);
    return 0;
}
