#pragma once

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

class CDBTable;

// What the benchmarks that race the database layer against plain sqlite3
// share: a plain connection with the program's settings, binding and reading
// helpers, and the program's own indexes to give the plain side.

// Seconds since the start.
double SecondsSince(std::chrono::steady_clock::time_point start);
// Ends the benchmark with a line on standard error unless the step went well.
void CheckOrExit(bool ok, const char* what);

// A new empty folder below the temporary folder; none when it cannot be made.
std::optional<std::filesystem::path> MakeBenchFolder();

// The CREATE INDEX texts of the tables in a database file.
std::vector<std::string> Indexes(const std::string& path, const std::vector<std::string>& tables);

// The race of the album benchmarks: each of `runs` runs in a folder of its
// own, our side first (its database file, named, lends its indexes of the
// tables to the plain side), then plain sqlite3 on "plain.db" there. The
// phases' times of each side are the fastest of the runs.
using PhaseTimes = std::vector<double>;
struct RaceTimes {
    PhaseTimes ours;
    PhaseTimes plain;
    std::vector<std::string> indexes;
};
RaceTimes RaceAgainstPlainSqlite(const std::filesystem::path& folder, int runs, const std::string& ourDatabaseFile,
                                 const std::vector<std::string>& tables,
                                 const std::function<PhaseTimes(const std::string& runFolder)>& ours,
                                 const std::function<PhaseTimes(const std::string& plainFile,
                                                                const std::vector<std::string>& indexes)>& plain);
// One row per phase (our time, plain time, their ratio) and the totals,
// below a header that names our side.
void PrintRace(const char* oursName, const std::vector<const char*>& phases, const RaceTimes& times);

// A plain connection with the same settings as the program's.
class PlainSqlite {
public:
    explicit PlainSqlite(const std::string& path);
    ~PlainSqlite();
    PlainSqlite(const PlainSqlite&) = delete;
    PlainSqlite& operator=(const PlainSqlite&) = delete;

    void Exec(const std::string& sql);
    // The tables of the records, then the program's indexes on them.
    void CreateTables(std::initializer_list<const CDBTable*> tables, const std::vector<std::string>& indexes);
    sqlite3_stmt* Prepare(const std::string& sql);
    // An INSERT of every column of the record's table.
    sqlite3_stmt* PrepareInsert(const CDBTable& record);
    void Step(sqlite3_stmt* statement);

private:
    sqlite3* m_db = nullptr;
    std::vector<sqlite3_stmt*> m_statements;
};

void BindText(sqlite3_stmt* statement, int column, const std::string& text);
// Every column of the record bound in order, as its value class stores it.
void BindRecord(sqlite3_stmt* statement, const CDBTable& record);
std::string ColumnText(sqlite3_stmt* statement, int column);
