/*
 * Runs the same work through two callbacks, one of them on plain sqlite3, and compares their times
 * phase by phase. Our side goes first in a fresh folder, because the indexes are read out of the
 * database it leaves there and passed on to the plain side. PlainSqlite owns its connection and
 * each statement it prepares. Its INSERT texts and the record binding walk the fields in the same
 * order, so field i meets parameter i + 1 in both.
 */
#include "bench/PlainSqlite.h"

#include "database/tables/DBField.h"
#include "database/tables/DBTable.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>

std::optional<std::filesystem::path> MakeBenchFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tulk-bench-XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters in place, so it needs the string's own
    // writable buffer.
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return std::nullopt;
    }
    return std::filesystem::path(pattern);
}

std::vector<std::string> Indexes(const std::string& path, const std::vector<std::string>& tables)
{
    std::vector<std::string> texts;
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* select = nullptr;
    // Indexes that SQLite makes itself for UNIQUE and PRIMARY KEY have a null sql. They are left
    // out because the CREATE TABLE text brings them along, and a null could not become a string.
    sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? AND sql IS NOT NULL",
                       -1, &select, nullptr);
    for (const std::string& table : tables) {
        sqlite3_bind_text(select, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(select) == SQLITE_ROW)
            texts.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)));
        // A statement must be reset before the next table name can be bound to it.
        sqlite3_reset(select);
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    return texts;
}

namespace {

// The minimum is taken for each phase by itself, so the result can mix runs: {2.0, 5.0} followed
// by {3.0, 4.0} gives {2.0, 4.0}. The first run is copied whole.
void KeepFastest(PhaseTimes& best, const PhaseTimes& run)
{
    if (best.empty()) {
        best = run;
        return;
    }
    for (std::size_t phase = 0; phase < best.size() && phase < run.size(); ++phase)
        best[phase] = std::min(best[phase], run[phase]);
}

// A ratio above 1 means our side took longer.
void PrintRow(const char* phase, double ours, double plain)
{
    std::printf("  %-36s %8.3f s   %8.3f s   %6.2f\n", phase, ours, plain, ours / plain);
}

} // namespace

RaceTimes RaceAgainstPlainSqlite(const std::filesystem::path& folder, int runs, const std::string& ourDatabaseFile,
                                 const std::vector<std::string>& tables,
                                 const std::function<PhaseTimes(const std::string& runFolder)>& ours,
                                 const std::function<PhaseTimes(const std::string& plainFile,
                                                                const std::vector<std::string>& indexes)>& plain)
{
    RaceTimes times;
    for (int run = 0; run < runs; ++run) {
        const std::filesystem::path runFolder = folder / std::to_string(run);
        // Only the last path component is created, so the folder passed in must exist already.
        std::filesystem::create_directory(runFolder);
        KeepFastest(times.ours, ours(runFolder.string()));
        // The indexes are read once and serve the later runs too. This has to come after our side
        // has built its database and before the folder is removed.
        if (run == 0)
            times.indexes = Indexes((runFolder / ourDatabaseFile).string(), tables);
        KeepFastest(times.plain, plain((runFolder / "plain.db").string(), times.indexes));
        std::filesystem::remove_all(runFolder);
    }
    return times;
}

void PrintRace(const char* oursName, const std::vector<const char*>& phases, const RaceTimes& times)
{
    std::printf("  %-36s %10s   %10s   %6s\n", "", oursName, "plain", "ratio");
    for (std::size_t phase = 0; phase < phases.size() && phase < times.ours.size() && phase < times.plain.size();
         ++phase)
        PrintRow(phases[phase], times.ours[phase], times.plain[phase]);
    // The totals add up the fastest phases, so they can be lower than the time of any single run.
    PrintRow("total", std::accumulate(times.ours.begin(), times.ours.end(), 0.0),
             std::accumulate(times.plain.begin(), times.plain.end(), 0.0));
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void CheckOrExit(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "%s failed\n", what);
        std::exit(1);
    }
}

PlainSqlite::PlainSqlite(const std::string& path)
{
    sqlite3_open(path.c_str(), &m_db);
    for (const char* pragma : {"PRAGMA default_cache_size=10000", "PRAGMA synchronous=OFF", "PRAGMA count_changes=OFF",
                               "PRAGMA temp_store=MEMORY"})
        Exec(pragma);
}

PlainSqlite::~PlainSqlite()
{
    // Statements go before the connection, since sqlite3_close refuses to close while one is still
    // open. Pointers handed out by Prepare end here.
    for (sqlite3_stmt* statement : m_statements)
        sqlite3_finalize(statement);
    sqlite3_close(m_db);
}

void PlainSqlite::Exec(const std::string& sql)
{
    sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr);
}

void PlainSqlite::CreateTables(std::initializer_list<const CDBTable*> tables, const std::vector<std::string>& indexes)
{
    for (const CDBTable* table : tables)
        Exec(table->GetCreateTableSQL());
    // The indexes name the tables, so the tables must exist first.
    for (const std::string& index : indexes)
        Exec(index);
}

sqlite3_stmt* PlainSqlite::Prepare(const std::string& sql)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        std::fprintf(stderr, "prepare failed: %s\n", sqlite3_errmsg(m_db));
    // A failed prepare leaves a null pointer, which is stored and returned as well; finalizing
    // null does nothing.
    m_statements.push_back(statement);
    return statement;
}

// For a table T with the fields A and B the text is "INSERT INTO T (A, B) VALUES (?, ?)".
sqlite3_stmt* PlainSqlite::PrepareInsert(const CDBTable& record)
{
    std::string columns;
    std::string values;
    for (int i = 0; i < record.GetFieldCount(); ++i) {
        columns += (i ? ", " : "") + record.GetField(i)->GetName();
        values += i ? ", ?" : "?";
    }
    return Prepare("INSERT INTO " + record.GetTableName() + " (" + columns + ") VALUES (" + values + ")");
}

// For statements that return no rows: a row counts as a failure here. The reset makes the
// statement ready for the next step but keeps its bound values.
void PlainSqlite::Step(sqlite3_stmt* statement)
{
    if (sqlite3_step(statement) != SQLITE_DONE)
        std::fprintf(stderr, "plain step failed: %s\n", sqlite3_errmsg(m_db));
    sqlite3_reset(statement);
}

// SQLite takes its own copy, so the text may go away after the call. Parameters count from 1.
void BindText(sqlite3_stmt* statement, int column, const std::string& text)
{
    sqlite3_bind_text(statement, column, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void BindRecord(sqlite3_stmt* statement, const CDBTable& record)
{
    for (int i = 0; i < record.GetFieldCount(); ++i) {
        const CDBField* const field = record.GetField(i);
        // The value class of the field picks the bind call; a field of none of these four classes
        // is not bound.
        if (const auto* text = dynamic_cast<const CTextField*>(field))
            BindText(statement, i + 1, text->GetValue());
        else if (const auto* integer = dynamic_cast<const CIntField*>(field))
            sqlite3_bind_int(statement, i + 1, integer->GetValue());
        else if (const auto* wide = dynamic_cast<const CInt64Field*>(field))
            sqlite3_bind_int64(statement, i + 1, wide->GetValue());
        else if (const auto* real = dynamic_cast<const CDoubleField*>(field))
            sqlite3_bind_double(statement, i + 1, real->GetValue());
    }
}

// Columns count from 0, unlike bind parameters. NULL becomes an empty string, and the text is
// copied because SQLite's pointer does not outlive the next step or reset.
std::string ColumnText(sqlite3_stmt* statement, int column)
{
    const unsigned char* const text = sqlite3_column_text(statement, column);
    return text ? reinterpret_cast<const char*>(text) : std::string();
}
