#pragma once

#include "tests/support/WaitFor.h"

#include <sqlite3.h>

#include <optional>
#include <string>

namespace tulk::test {

// The bytes of a blob column of the one row whose key column holds the key,
// read from the file on a connection of its own (committed data only, so
// only while the database dispatcher is idle). Nothing for no row or a value
// that is not a blob (NULL included).
inline std::optional<std::string> StoredBlob(const std::string& path, const std::string& table,
                                             const std::string& column, const std::string& keyColumn,
                                             const std::string& key)
{
    std::optional<std::string> bytes;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, kWaitMs);
        sqlite3_stmt* statement = nullptr;
        const std::string sql = "SELECT " + column + " FROM " + table + " WHERE " + keyColumn + " = ?";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_bind_text(statement, 1, key.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_type(statement, 0) == SQLITE_BLOB) {
            const auto* data = static_cast<const char*>(sqlite3_column_blob(statement, 0));
            const int size = sqlite3_column_bytes(statement, 0);
            bytes = size > 0 ? std::string(data, static_cast<size_t>(size)) : std::string();
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return bytes;
}

} // namespace tulk::test
