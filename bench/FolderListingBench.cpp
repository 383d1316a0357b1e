// Lists a folder of 10,000 small pictures twice the way the album file
// browsers do (ListFolderFiles: the first listing records every file, the
// second finds them all unchanged), and prints the times beside `find`
// listing the same folder and plain sqlite3 inserting the same FileInfo rows
// (with the table's own schema and indexes, in one transaction) and selecting
// them back by their folder, in the same run, with the ratios. Each part runs
// kRuns times on fresh database files and the fastest run counts.
// Run by hand: build/bench/folder_listing_bench
#include "bench/BenchIdentityHost.h"
#include "bench/ScanRows.h"
#include "core/live/BaseCollection.h"
#include "core/live/FilePtrList.h"
#include "core/runtime/CurrentInstance.h"
#include "database/dispatch/DBDispatch.h"
#include "database/tables/LiveDB.h"
#include "database/tables/ProfileDatabases.h"
#include "database/watched/WatchedFolderHost.h"
#include "tests/support/BmpFile.h"
#include "ui/albums/FolderFiles.h"

#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFiles = 10000;
constexpr int kRuns = 3;

// Uses the steady clock, so setting the system time during a run cannot distort a result.
double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Times are in seconds and shown is the count of the first listing. In main, best takes the
// fastest of each time separately, so its first and second may come from different runs.
struct Listing {
    double first = 0;
    double second = 0;
    int shown = 0;
};

// Each call builds its own lists and collection, so the second listing inherits nothing from the
// first through them; what it finds recorded comes from the databases that stay open between the
// calls. They are built before the clock starts. A failed listing is reported on stderr, but its
// time is still returned.
double ListOnce(const std::string& pictures, int& shown)
{
    CFilePtrList disk;
    CFilePtrList database;
    const std::unique_ptr<CSelfManagedCollection> thumbs(CSelfManagedCollection::Create("Listing"));
    const auto start = Clock::now();
    if (!ListFolderFiles(pictures, kFolderPictures, FolderBrowser::AlbumFileSelect, disk, database, *thumbs))
        std::fprintf(stderr, "the listing failed\n");
    const double seconds = Seconds(start);
    shown = thumbs->GetCount();
    return seconds;
}

// Both listings run against one set of open databases in dbFolder, which main creates empty for
// each run; that is what makes the first a recording pass and the second a comparing one. host is
// declared before its scope, so it outlives the time it is the current one.
Listing ListTwice(const std::string& dbFolder, const std::string& pictures)
{
    const CProfileDatabases databases;
    BenchIdentityHost host;
    const CurrentInstance<IWatchedFolderHost>::Scope hostCurrent(host);
    if (!OpenDatabases(dbFolder) || !StartDatabaseDispatch()) {
        std::fprintf(stderr, "cannot open the databases in %s\n", dbFolder.c_str());
        std::exit(1);
    }
    Listing listing;
    listing.first = ListOnce(pictures, listing.shown);
    int again = 0;
    listing.second = ListOnce(pictures, again);
    if (again != listing.shown)
        std::fprintf(stderr, "the second listing showed %d files, the first %d\n", again, listing.shown);
    // Taken down in the reverse order of the start: dispatch first, then the databases.
    // PlainSqlite opens the listing's database file on its own connection after this returns.
    DispatchStop(GetDBDispatch());
    CloseDatabases();
    return listing;
}

// The FileInfo rows the listing wrote, copied into a new file with the same
// schema: the time of the inserts (one transaction, one prepared statement)
// and of selecting them back by PathGUID.
void PlainSqlite(const std::string& listed, const std::string& plainPath, double& insert, double& select, int& rows)
{
    sqlite3* db = nullptr;
    sqlite3_open(plainPath.c_str(), &db);
    const std::string attach = "ATTACH DATABASE '" + listed + "' AS listed";
    sqlite3_exec(db, attach.c_str(), nullptr, nullptr, nullptr);
    std::vector<std::string> schema;
    sqlite3_stmt* statement = nullptr;
    // Descending order puts "table" before "index", so the table exists by the time its indexes
    // are created. Rows with null sql are the indexes SQLite makes itself for a table's
    // constraints; they reappear with the CREATE TABLE.
    sqlite3_prepare_v2(db,
                       "SELECT sql FROM listed.sqlite_master WHERE tbl_name = 'FileInfo' AND sql IS NOT NULL "
                       "ORDER BY type DESC",
                       -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW)
        schema.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    // All rows are held in memory before any timing, so reading the listing's file does not count
    // as insert time. A column value is valid only until the next step, hence sqlite3_value_dup;
    // the copies belong to this function and are freed at its end.
    std::vector<std::vector<sqlite3_value*>> copied;
    sqlite3_prepare_v2(db, "SELECT * FROM listed.FileInfo", -1, &statement, nullptr);
    const int columns = sqlite3_column_count(statement);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        std::vector<sqlite3_value*> row;
        for (int column = 0; column < columns; ++column)
            row.push_back(sqlite3_value_dup(sqlite3_column_value(statement, column)));
        copied.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    std::string pathGuid;
    // One row is enough, because the listing covered a single folder. The row count printed at the
    // end shows whether the select by this value found them all.
    sqlite3_prepare_v2(db, "SELECT PathGUID FROM listed.FileInfo LIMIT 1", -1, &statement, nullptr);
    if (sqlite3_step(statement) == SQLITE_ROW)
        pathGuid = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    // From here the connection touches only the plain file. SQLite refuses to detach a database
    // that a statement is still reading, so the statements above are finalized first.
    sqlite3_exec(db, "DETACH DATABASE listed", nullptr, nullptr, nullptr);
    // Stored schema text names no database, so it creates the table in the plain file. The indexes
    // are in place before the inserts, so their upkeep is part of the insert time.
    for (const std::string& sql : schema)
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);

    // One placeholder a column: three columns would give "INSERT INTO FileInfo VALUES (?, ?, ?)".
    std::string sql = "INSERT INTO FileInfo VALUES (";
    for (int column = 0; column < columns; ++column)
        sql += column ? ", ?" : "?";
    sql += ")";
    auto start = Clock::now();
    // BEGIN, the prepare and COMMIT all lie inside the timed span, so the cost of committing is
    // counted, but once for all rows.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
    for (const auto& row : copied) {
        for (int column = 0; column < columns; ++column)
            sqlite3_bind_value(statement, column + 1, row[static_cast<std::size_t>(column)]);
        if (sqlite3_step(statement) != SQLITE_DONE)
            std::fprintf(stderr, "plain insert failed: %s\n", sqlite3_errmsg(db));
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    insert = Seconds(start);

    // The time covers the prepare and stepping through every row, but no column is read out.
    start = Clock::now();
    sqlite3_prepare_v2(db, "SELECT * FROM FileInfo WHERE PathGUID = ?", -1, &statement, nullptr);
    sqlite3_bind_text(statement, 1, pathGuid.c_str(), -1, SQLITE_TRANSIENT);
    rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW)
        ++rows;
    sqlite3_finalize(statement);
    select = Seconds(start);
    for (auto& row : copied)
        for (sqlite3_value* value : row)
            sqlite3_value_free(value);
    sqlite3_close(db);
}

} // namespace

int main()
{
    // mkdtemp replaces the X's in place, so afterwards pattern holds the real folder's path.
    std::string pattern = (fs::temp_directory_path() / "tulk-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path root = pattern;
    const fs::path pictures = root / "Holiday";
    fs::create_directory(pictures);
    // The pictures, IMG_0.bmp to IMG_9999.bmp, are written once and shared by all runs; only the
    // databases are new each time.
    for (int i = 0; i < kFiles; ++i)
        (void)tulk::test::WriteBmp((pictures / ("IMG_" + std::to_string(i) + ".bmp")).string(), 4, 4);

    Listing best;
    double find = 0;
    double insert = 0;
    double select = 0;
    int listed = 0;
    int rows = 0;
    for (int run = 0; run < kRuns; ++run) {
        const fs::path runFolder = root / ("run" + std::to_string(run));
        fs::create_directory(runFolder);
        const Listing listing = ListTwice(runFolder.string(), pictures.string() + "/");
        // The first run is always taken, because the fields start at 0 and no measured time could
        // be lower.
        if (run == 0 || listing.first < best.first)
            best.first = listing.first;
        if (run == 0 || listing.second < best.second)
            best.second = listing.second;
        best.shown = listing.shown;
        const double found =
            TimeCommandLines("find '" + pictures.string() + "' -maxdepth 1 -type f -name '*.bmp'", listed);
        find = run == 0 ? found : std::min(find, found);
        double inserted = 0;
        double selected = 0;
        // Must come after ListTwice has closed the databases and before runFolder is removed,
        // since it copies its rows from the file the listing wrote.
        PlainSqlite((runFolder / CLiveDB().GetFileName()).string(), (runFolder / "plain.db").string(), inserted,
                    selected, rows);
        insert = run == 0 ? inserted : std::min(insert, inserted);
        select = run == 0 ? selected : std::min(select, selected);
        fs::remove_all(runFolder);
    }
    std::printf("a folder of %d pictures (4 x 4 BMPs), fastest of %d runs\n", kFiles, kRuns);
    std::printf("  first listing (records every file): %8.3f s  (%d shown)\n", best.first, best.shown);
    std::printf("  second listing (nothing changed):   %8.3f s\n", best.second);
    std::printf("  find listing the folder:            %8.3f s  (%d files)\n", find, listed);
    std::printf("  plain sqlite3 inserting the rows:   %8.3f s  (one transaction)\n", insert);
    std::printf("  plain sqlite3 selecting them:       %8.3f s  (%d rows)\n", select, rows);
    // Each listing is set against the least work that does the same job: reading the folder plus
    // writing or reading the rows. With 0.90 s for the listing, 0.02 s for find and 0.16 s for the
    // inserts, the ratio is 0.90 / 0.18 = 5.0.
    std::printf("  ratio first listing / (find + insert):  %6.1f\n", best.first / (find + insert));
    std::printf("  ratio second listing / (find + select): %6.1f\n", best.second / (find + select));
    fs::remove_all(root);
    return 0;
}
