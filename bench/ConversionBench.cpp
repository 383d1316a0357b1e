// Converts a generated old database (100,000 local files, each in an album
// and in a folder, and 20,000 messages with their texts) into a new main
// database, and inserts the same new rows with plain sqlite3 in one
// transaction: same schema, same connection settings, prepared statements
// with bound values. Prints both times and their ratio; each is the fastest
// of kRuns runs on fresh files.
// Run by hand: build/bench/conversion_bench
#include "database/tables/LiveDB.h"
#include "database/conversion/OldDatabaseConversion.h"
#include "database/conversion/Tables15.h"
#include "tests/support/OldDatabaseFixture.h"

#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Album and folder numbers are the file index modulo kAlbums, so each of the 100 albums and 100
// folders gets 1,000 files.
constexpr int kFiles = 100000;
constexpr int kMessages = 20000;
constexpr int kAlbums = 100;
constexpr int kRuns = 3;
// The tables copied to the plain side. AParent is read from the converted database although
// OldTables writes no table of that name.
const char* const kTables[] = {"AlbumInfo", "AParent", "AlbumToFiles", "FileInfo", "LocalFiles", "Msg"};

// One letter and 31 zero-padded digits make 32 characters, so the letter keeps the ids of albums,
// files and folders apart: Guid('F', 250) is F, 28 zeros and 250.
std::string Guid(char kind, int index)
{
    char text[40];
    std::snprintf(text, sizeof text, "%c%031d", kind, index);
    return text;
}

// The rows agree across tables through their ids: file 250 is linked to album 50 and has folder 50
// in both its FileInfo and its LocalFiles row.
std::vector<tulk::test::XBaseTableContent> OldTables()
{
    using tulk::test::OldRow;
    std::vector<OldRow> albums, links, files, locals, messages;
    for (int i = 0; i < kAlbums; ++i)
        albums.push_back({{{"AI_AlbumGU", Guid('A', i)}, {"AI_IsLocal", 1LL}, {"AI_AlbumTy", "0002"},
                           {"AI_Offline", "0002"}, {"AI_AlbumNa", "Album " + std::to_string(i)}}});
    for (int i = 0; i < kFiles; ++i) {
        const std::string file = Guid('F', i);
        const std::string name = "IMG_" + std::to_string(i) + ".jpg";
        links.push_back({{{"AF_AlbumGU", Guid('A', i % kAlbums)}, {"AF_FileGUI", file}}});
        files.push_back({{{"FI_FileGUI", file}, {"FI_PathGUI", Guid('P', i % kAlbums)}, {"FI_Name", name},
                          {"FI_Type", ".jpg"}, {"FI_Size", 1000000LL + i}, {"FI_Date", "20061212 14:00:00"},
                          {"FI_ResX", 2048LL}, {"FI_ResY", 1536LL}, {"FI_IsLocal", 1LL}}});
        locals.push_back({{{"LF_PathGUI", Guid('P', i % kAlbums)}, {"LF_Filenam", name}, {"LF_FileGUI", file}}});
    }
    for (int i = 0; i < kMessages; ++i) {
        char sequence[8];
        // The sequence has four digits and wraps at 10,000, so message 12345 gets "2345" and every
        // sequence occurs twice among the 20,000 messages.
        std::snprintf(sequence, sizeof sequence, "%04d", i % 10000);
        messages.push_back({{{"ME_Seq", std::string(sequence)},
                             {"ME_Txt", "Message " + std::to_string(i) + std::string(200, '.')}}});
    }
    return {tulk::test::OldTableContent(CT_AlbumInfo15(), albums), tulk::test::OldTableContent(CT_AlbumToFiles15(), links),
            tulk::test::OldTableContent(CT_FileInfo15(), files), tulk::test::OldTableContent(CT_LocalFiles15(), locals),
            tulk::test::OldTableContent(CT_Msg15(), messages)};
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Every row of the converted tables, as SQLite values.
struct Rows {
    std::string table;
    int columns = 0;
    // Row after row in one flat list: column c of row r is at r * columns + c. The pointers are
    // owned copies that the vector does not free; main does, with sqlite3_value_free.
    std::vector<sqlite3_value*> values;
};

std::vector<Rows> ReadRows(const fs::path& file)
{
    std::vector<Rows> all;
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    for (const char* table : kTables) {
        Rows rows;
        rows.table = table;
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, ("SELECT * FROM " + rows.table).c_str(), -1, &statement, nullptr);
        // Taken from the prepared statement, so it is known even for a table without rows.
        rows.columns = sqlite3_column_count(statement);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            // SQLite's own column value is good only until the next step, so each is duplicated;
            // the copy keeps its type and outlives the statement and the connection.
            for (int i = 0; i < rows.columns; ++i)
                rows.values.push_back(sqlite3_value_dup(sqlite3_column_value(statement, i)));
        }
        sqlite3_finalize(statement);
        all.push_back(std::move(rows));
    }
    sqlite3_close(db);
    return all;
}

double PlainInserts(const fs::path& folder, const std::vector<Rows>& all)
{
    // Creates the tables before the clock starts, so the plain time covers inserts into an
    // existing schema.
    CLiveDB schema;
    schema.SetFolder(folder.string());
    if (!schema.CreateSchema())
        return -1;
    sqlite3* db = nullptr;
    sqlite3_open((folder / "QORV_20.DB").c_str(), &db);
    // Set before BEGIN, because SQLite does not change the synchronous setting inside a
    // transaction.
    for (const char* pragma : {"PRAGMA default_cache_size=10000", "PRAGMA synchronous=OFF",
                               "PRAGMA count_changes=OFF", "PRAGMA temp_store=MEMORY"})
        sqlite3_exec(db, pragma, nullptr, nullptr, nullptr);
    // The time runs from before BEGIN until after COMMIT, so preparing the statements and
    // committing count, but the schema and the settings do not.
    const auto start = std::chrono::steady_clock::now();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const Rows& rows : all) {
        // One placeholder per column: three columns give VALUES (?,?,?). Without column names the
        // values go in by position, which relies on both databases declaring their columns in the
        // same order.
        std::string sql = "INSERT INTO " + rows.table + " VALUES (?";
        for (int i = 1; i < rows.columns; ++i)
            sql += ",?";
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, (sql + ")").c_str(), -1, &statement, nullptr);
        // Steps one whole row at a time; a table without rows has no values and inserts nothing.
        for (size_t at = 0; at < rows.values.size(); at += static_cast<size_t>(rows.columns)) {
            for (int i = 0; i < rows.columns; ++i)
                sqlite3_bind_value(statement, i + 1, rows.values[at + static_cast<size_t>(i)]);
            sqlite3_step(statement);
            // A stepped statement must be reset before it takes the next row's values.
            sqlite3_reset(statement);
        }
        sqlite3_finalize(statement);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double seconds = Seconds(start);
    sqlite3_close(db);
    return seconds;
}

} // namespace

int main()
{
    // A writable array, since mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/tulk-conversion-bench-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const fs::path root = pattern;
    std::printf("writing the old database (%d files, %d messages)...\n", kFiles, kMessages);
    if (!tulk::test::WriteOldDatabase(root / "old", OldTables())) {
        std::fprintf(stderr, "could not write the old database\n");
        return 1;
    }
    // Larger than any real run in seconds, so the first run replaces it.
    double convert = 1e9;
    double plain = 1e9;
    for (int run = 0; run < kRuns; ++run) {
        const fs::path converted = root / ("new" + std::to_string(run));
        const fs::path reference = root / ("plain" + std::to_string(run));
        fs::create_directories(converted);
        fs::create_directories(reference);
        const auto start = std::chrono::steady_clock::now();
        if (!ConvertOldDatabaseFiles((root / "old").string(), converted.string(), nullptr)) {
            std::fprintf(stderr, "the conversion failed\n");
            return 1;
        }
        // Read before the rows are fetched, so reading them back is not counted.
        convert = std::min(convert, Seconds(start));
        // The plain side inserts what this run's conversion produced, so it has to come after it.
        std::vector<Rows> rows = ReadRows(converted / "QORV_20.DB");
        plain = std::min(plain, PlainInserts(reference, rows));
        for (Rows& table : rows)
            std::for_each(table.values.begin(), table.values.end(), sqlite3_value_free);
    }
    std::printf("conversion      %8.3f s\nplain sqlite3   %8.3f s\nratio           %8.2f (goal: at most 2)\n",
                convert, plain, convert / plain);
    fs::remove_all(root);
    return 0;
}
