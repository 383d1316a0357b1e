#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

// What the benchmarks of folder scans share: tiny pictures to scan, the rows
// a scan wrote copied out of its database, and the same rows inserted by
// plain sqlite3 as the baseline.

// A complete baseline JPEG of one 8 by 8 grey block.
std::vector<unsigned char> TinyJpeg();

// One table's schema (CREATE TABLE and its indexes) and rows, as the scan
// left them.
struct TableCopy {
    std::string name;
    std::vector<std::string> schema;
    int columns = 0;
    std::vector<std::vector<sqlite3_value*>> rows;

    TableCopy() = default;
    TableCopy(const TableCopy&) = delete;
    TableCopy& operator=(const TableCopy&) = delete;
    TableCopy(TableCopy&&) = default;
    ~TableCopy();
};

// The named tables of the database file, schema and rows.
std::vector<TableCopy> ReadScanRows(const std::string& path, const std::vector<std::string>& tableNames);

// The same rows into a new file with the same schema, one prepared statement
// per table and bound values, in one transaction: the seconds taken, and the
// rows inserted.
double PlainSqliteInsert(const std::string& path, const std::vector<TableCopy>& tables, int& rows);

// Runs a shell command and counts the lines it prints: the seconds taken.
double TimeCommandLines(const std::string& command, int& lines);
