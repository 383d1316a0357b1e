// Inserts 100,000 FileInfo rows through the database dispatcher and the same
// rows with plain sqlite3 calls in one transaction, in the same run, and
// prints both times and their ratio. Both sides are timed twice: on the bare
// table, and with the indexes the main database keeps on it. The plain
// connection takes the page cache, sync and temp-store settings read from the
// dispatcher's own connection: the program's large page cache costs SQLite
// itself about twice the time on a fresh file (every cached page is new
// memory), so a plain side on SQLite's small default cache would measure the
// setting, not the dispatcher. The plain inserts run on a thread of their own,
// as the dispatcher's do: SQLite's pages then come from a thread's fresh
// memory on both sides, not from memory the main thread has just freed. Each
// is run kRuns times on fresh files and the
// fastest run counts, so that a busy machine disturbs the ratio less.
// Run by hand: build/bench/dispatch_insert_bench
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/LiveDB.h"
#include "database/tables/ProfileDatabases.h"
#include "database/dispatch/RecordCmds.h"
#include "database/tables/Tables.h"

#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kRows = 100000;
constexpr int kRuns = 5;

std::string Guid(int index)
{
    char text[33];
    std::snprintf(text, sizeof text, "%032X", index);
    return text;
}

void Fill(CT_FileInfo& record, int index)
{
    record.FileGUID.SetValue(Guid(index));
    record.PathGUID.SetValue(Guid(index / 100));
    record.OwnerClientGUID.SetValue(Guid(1));
    record.OwnerMachineGUID.SetValue(Guid(2));
    record.Name.SetValue("IMG_" + std::to_string(index) + ".jpg");
    record.Type.SetValue(".jpg");
    record.Size.SetValue(1000000 + index);
    record.Date.SetValue("20261212 14:00:00");
    record.ResX.SetValue(4000);
    record.ResY.SetValue(3000);
    record.ContentTypeFlag.SetValue("0001");
    record.IsLocalFile.Set(true);
    record.Description.SetValue("holiday");
    record.CanDownload.Set(true);
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::vector<std::unique_ptr<CT_FileInfo>> MakeRecords()
{
    std::vector<std::unique_ptr<CT_FileInfo>> records;
    records.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        records.push_back(std::make_unique<CT_FileInfo>());
        Fill(*records.back(), i);
    }
    return records;
}

int g_begins = 0; // written by the worker, read after it stopped; of the last run

int CountBegins(unsigned, void*, void*, void* text)
{
    g_begins += std::string(static_cast<const char*>(text)) == "begin";
    return 0;
}

// The settings of the dispatcher's connection that the plain one copies.
struct ConnectionSettings {
    std::string cacheSize;
    std::string synchronous;
    std::string tempStore;
};
ConnectionSettings g_settings;

std::string PragmaValue(sqlite3* db, const char* name)
{
    std::string value;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, ("PRAGMA " + std::string(name)).c_str(), -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    return value;
}

// The CREATE INDEX texts of the FileInfo table, read from a connection.
std::vector<std::string> FileInfoIndexes(sqlite3* db)
{
    std::vector<std::string> texts;
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = 'FileInfo'", -1,
                       &select, nullptr);
    while (sqlite3_step(select) == SQLITE_ROW)
        texts.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)));
    sqlite3_finalize(select);
    return texts;
}

// Inserts the rows through the dispatcher; bare drops the table's indexes
// first. Fills indexes with the table's CREATE INDEX texts.
double ThroughDispatcher(const std::string& folder, bool bare, std::vector<std::string>& indexes)
{
    const CProfileDatabases databases;
    if (!OpenDatabases(folder) || !StartDatabaseDispatch()) {
        std::fprintf(stderr, "cannot open the databases in %s\n", folder.c_str());
        std::exit(1);
    }
    sqlite3* const db = GetLiveDB()->GetConnection().Handle();
    g_settings = {PragmaValue(db, "cache_size"), PragmaValue(db, "synchronous"), PragmaValue(db, "temp_store")};
    indexes = FileInfoIndexes(db);
    if (bare) {
        sqlite3_stmt* names = nullptr;
        sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'FileInfo' "
                               "AND sql IS NOT NULL", -1, &names, nullptr);
        std::vector<std::string> drops;
        while (sqlite3_step(names) == SQLITE_ROW)
            drops.push_back("DROP INDEX \"" + std::string(reinterpret_cast<const char*>(sqlite3_column_text(names, 0))) + "\"");
        sqlite3_finalize(names);
        for (const std::string& drop : drops)
            sqlite3_exec(db, drop.c_str(), nullptr, nullptr, nullptr);
    }
    g_begins = 0;
    sqlite3_trace_v2(GetLiveDB()->GetConnection().Handle(), SQLITE_TRACE_STMT, &CountBegins, nullptr);
    const std::vector<std::unique_ptr<CT_FileInfo>> records = MakeRecords();
    const auto start = std::chrono::steady_clock::now();
    for (const auto& record : records)
        DB_PostCommand(new CSimpleAddCmd(GetLiveDB(), record.get()));
    WaitForDatabaseIdle();
    const double seconds = Seconds(start);
    const int rows = GetLiveDB()->CountAll(*records[0]);
    if (rows != kRows)
        std::fprintf(stderr, "dispatcher wrote %d rows\n", rows);
    return seconds;
}

// The same rows, the same column texts and the same connection settings,
// with one prepared statement and bound values inside one transaction.
double PlainSqliteHere(const std::string& path, const std::vector<std::string>& indexes)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    for (const std::string& pragma : {"PRAGMA cache_size=" + g_settings.cacheSize,
                                      "PRAGMA synchronous=" + g_settings.synchronous,
                                      "PRAGMA temp_store=" + g_settings.tempStore})
        sqlite3_exec(db, pragma.c_str(), nullptr, nullptr, nullptr);
    const CT_FileInfo schema;
    sqlite3_exec(db, schema.GetCreateTableSQL().c_str(), nullptr, nullptr, nullptr);
    for (const std::string& index : indexes)
        sqlite3_exec(db, index.c_str(), nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO FileInfo (FileGUID, PathGUID, OwnerClientGUID, OwnerMachineGUID, Name, Type, "
                       "Size, Date, ResX, ResY, ContentTypeFlag, StatusMark, IsLocalFile, Rotation, Description, "
                       "CanDownload, DecodeState, MediaDuration, MediaBitrate) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &insert, nullptr);
    const std::vector<std::unique_ptr<CT_FileInfo>> records = MakeRecords();
    const auto start = std::chrono::steady_clock::now();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const auto& record : records) {
        const CT_FileInfo& r = *record;
        const std::string texts[] = {r.FileGUID.GetValue(),         r.PathGUID.GetValue(),
                                     r.OwnerClientGUID.GetValue(),  r.OwnerMachineGUID.GetValue(),
                                     r.Name.GetValue(),             r.Type.GetValue(),
                                     std::to_string(r.Size.GetValue()), r.Date.GetValue()};
        int column = 1;
        for (const std::string& text : texts)
            sqlite3_bind_text(insert, column++, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, column++, r.ResX.GetValue());
        sqlite3_bind_int(insert, column++, r.ResY.GetValue());
        const std::string flag = r.ContentTypeFlag.GetValue();
        sqlite3_bind_text(insert, column++, flag.c_str(), static_cast<int>(flag.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, column++, r.StatusMark.GetValue());
        sqlite3_bind_int(insert, column++, r.IsLocalFile.GetValue());
        sqlite3_bind_int(insert, column++, r.Rotation.GetValue());
        const std::string description = r.Description.GetValue();
        sqlite3_bind_text(insert, column++, description.c_str(), static_cast<int>(description.size()),
                          SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, column++, r.CanDownload.GetValue());
        sqlite3_bind_int(insert, column++, r.DecodeState.GetValue());
        sqlite3_bind_int(insert, column++, r.MediaDuration.GetValue());
        sqlite3_bind_int(insert, column++, r.MediaBitrate.GetValue());
        if (sqlite3_step(insert) != SQLITE_DONE)
            std::fprintf(stderr, "plain insert failed: %s\n", sqlite3_errmsg(db));
        sqlite3_reset(insert);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double seconds = Seconds(start);
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return seconds;
}

double PlainSqlite(const std::string& path, const std::vector<std::string>& indexes)
{
    double seconds = 0;
    std::thread([&] { seconds = PlainSqliteHere(path, indexes); }).join();
    return seconds;
}

} // namespace

int main()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tulk-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path folder = pattern;
    double bareDispatcher = 0;
    double indexedDispatcher = 0;
    double plain = 0;
    double indexed = 0;
    int bareBegins = 0;
    std::vector<std::string> indexes;
    for (int run = 0; run < kRuns; ++run) {
        const std::filesystem::path runFolder = folder / std::to_string(run);
        const auto fastest = [run](double& best, double seconds) {
            best = run == 0 ? seconds : std::min(best, seconds);
        };
        std::filesystem::create_directories(runFolder / "bare");
        std::filesystem::create_directories(runFolder / "indexed");
        fastest(bareDispatcher, ThroughDispatcher((runFolder / "bare").string(), true, indexes));
        bareBegins = g_begins;
        fastest(plain, PlainSqlite((runFolder / "plain.db").string(), {}));
        fastest(indexedDispatcher, ThroughDispatcher((runFolder / "indexed").string(), false, indexes));
        fastest(indexed, PlainSqlite((runFolder / "indexed.db").string(), indexes));
        std::filesystem::remove_all(runFolder);
    }
    std::printf("%d FileInfo rows, fastest of %d runs; the plain connection has the dispatcher's settings "
                "(cache_size=%s, synchronous=%s, temp_store=%s) and runs on a thread of its own\n",
                kRows, kRuns, g_settings.cacheSize.c_str(), g_settings.synchronous.c_str(),
                g_settings.tempStore.c_str());
    std::printf("  bare table, through the dispatcher: %8.3f s  (%9.0f rows/s, %d transactions)\n", bareDispatcher,
                kRows / bareDispatcher, bareBegins);
    std::printf("  bare table, plain sqlite3:          %8.3f s  (%9.0f rows/s, one transaction)\n", plain,
                kRows / plain);
    std::printf("  %zu indexes, through the dispatcher:  %8.3f s  (%9.0f rows/s, %d transactions)\n",
                indexes.size(), indexedDispatcher, kRows / indexedDispatcher, g_begins);
    std::printf("  %zu indexes, plain sqlite3:           %8.3f s  (%9.0f rows/s, one transaction)\n",
                indexes.size(), indexed, kRows / indexed);
    std::printf("  ratio dispatcher / plain sqlite3, bare table:   %6.2f\n", bareDispatcher / plain);
    std::printf("  ratio dispatcher / plain sqlite3, with indexes: %6.2f\n", indexedDispatcher / indexed);
    std::filesystem::remove_all(folder);
    return 0;
}
