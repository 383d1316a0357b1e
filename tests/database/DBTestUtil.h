#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

namespace tulk::test {

// The "sql" column of sqlite_master in creation order, each ended with ";"
// as the sqlite3 shell's .schema prints it. Read on a connection of its own.
inline std::vector<std::string> ReadSchema(const std::string& path)
{
    std::vector<std::string> lines;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY rowid",
                               -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW)
                lines.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))) + ";");
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return lines;
}

} // namespace tulk::test
