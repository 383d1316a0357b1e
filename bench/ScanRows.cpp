/*
 * Supplies the benchmark's picture and the reference times that the album scan is measured
 * against. ReadScanRows copies the schema and rows of the named tables into memory, and
 * PlainSqliteInsert writes those copies to another file, so reading the source stays out of the
 * timed part. The copied values belong to their TableCopy, which frees them. TimeCommandLines
 * stands apart and times a shell command by reading its output to the end.
 */
#include "bench/ScanRows.h"

#include <chrono>
#include <cstdio>
#include <iterator>

namespace {

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

// Quantisation table, frame header, one-code Huffman tables (DC difference
// 0, end of block) and the two bits of entropy-coded data, padded with ones.
std::vector<unsigned char> TinyJpeg()
{
    std::vector<unsigned char> bytes = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
    bytes.insert(bytes.end(), 64, 0x01);
    const unsigned char frame[] = {0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x08, 0x00, 0x08, 0x01, 0x01, 0x11, 0x00};
    bytes.insert(bytes.end(), std::begin(frame), std::end(frame));
    for (const unsigned char tableClass : {0x00, 0x10}) {
        const unsigned char header[] = {0xFF, 0xC4, 0x00, 0x14, tableClass, 0x01};
        bytes.insert(bytes.end(), std::begin(header), std::end(header));
        bytes.insert(bytes.end(), 15, 0x00);
        bytes.push_back(0x00); // the one symbol
    }
    const unsigned char scan[] = {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00, 0x3F, 0xFF, 0xD9};
    bytes.insert(bytes.end(), std::begin(scan), std::end(scan));
    // 7 + 64 + 13 + 2 * 22 + 13 = 141 bytes, the same on each call.
    return bytes;
}

// The values come from sqlite3_value_dup and are owned here. Each may sit in one TableCopy only,
// since a second owner would free it again.
TableCopy::~TableCopy()
{
    for (auto& row : rows) {
        for (sqlite3_value* value : row)
            sqlite3_value_free(value);
    }
}

std::vector<TableCopy> ReadScanRows(const std::string& path, const std::vector<std::string>& tableNames)
{
    std::vector<TableCopy> tables;
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    for (const std::string& name : tableNames) {
        TableCopy table;
        table.name = name;
        sqlite3_stmt* select = nullptr;
        // Descending order puts "table" ahead of "index", so replaying the statements creates a
        // table before its indexes. Indexes that SQLite makes itself for constraints have no SQL;
        // they are skipped and come back with the table.
        sqlite3_prepare_v2(db,
                           "SELECT sql FROM sqlite_master WHERE tbl_name = ? AND sql IS NOT NULL "
                           "ORDER BY type DESC",
                           -1, &select, nullptr);
        sqlite3_bind_text(select, 1, name.c_str(), -1, SQLITE_STATIC);
        while (sqlite3_step(select) == SQLITE_ROW)
            table.schema.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)));
        sqlite3_finalize(select);
        const std::string all = "SELECT * FROM " + name;
        sqlite3_prepare_v2(db, all.c_str(), -1, &select, nullptr);
        table.columns = sqlite3_column_count(select);
        while (sqlite3_step(select) == SQLITE_ROW) {
            std::vector<sqlite3_value*> row;
            // A column value is valid only until the next step, so each one is duplicated, with
            // its type, to outlive the statement and the connection.
            for (int column = 0; column < table.columns; ++column)
                row.push_back(sqlite3_value_dup(sqlite3_column_value(select, column)));
            table.rows.push_back(std::move(row));
        }
        sqlite3_finalize(select);
        tables.push_back(std::move(table));
    }
    sqlite3_close(db);
    return tables;
}

// The same rows into a new file with the same schema, one prepared statement
// per table and bound values, in one transaction.
double PlainSqliteInsert(const std::string& path, const std::vector<TableCopy>& tables, int& rows)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    // Creating the schema is not timed, but the indexes exist before the first insert, so their
    // upkeep is.
    for (const TableCopy& table : tables) {
        for (const std::string& statement : table.schema)
            sqlite3_exec(db, statement.c_str(), nullptr, nullptr, nullptr);
    }
    rows = 0;
    const auto start = std::chrono::steady_clock::now();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const TableCopy& table : tables) {
        std::string sql = "INSERT INTO " + table.name + " VALUES (";
        for (int column = 0; column < table.columns; ++column)
            sql += column ? ", ?" : "?";
        sql += ")";
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr);
        for (const auto& row : table.rows) {
            // SQLite numbers parameters from 1, the row vector from 0.
            for (int column = 0; column < table.columns; ++column)
                sqlite3_bind_value(insert, column + 1, row[static_cast<std::size_t>(column)]);
            if (sqlite3_step(insert) == SQLITE_DONE)
                ++rows;
            else
                std::fprintf(stderr, "plain insert into %s failed: %s\n", table.name.c_str(), sqlite3_errmsg(db));
            // Without the reset SQLite refuses new bindings on a statement that has been stepped.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
    }
    // The commit belongs to the measured time, as it completes the transaction's writes.
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double seconds = Seconds(start);
    sqlite3_close(db);
    return seconds;
}

// Returns 0 with no lines when the pipe cannot be opened. The time includes starting the shell
// and, through pclose, waiting for it to end. A line longer than 4,095 characters is read in
// pieces and counted once for each.
double TimeCommandLines(const std::string& command, int& lines)
{
    lines = 0;
    const auto start = std::chrono::steady_clock::now();
    FILE* const pipe = popen(command.c_str(), "r");
    if (!pipe)
        return 0;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe))
        ++lines;
    pclose(pipe);
    return Seconds(start);
}
