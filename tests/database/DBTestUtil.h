#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

namespace tulk::test {

// Counts the statements a connection runs, by their exact text.
class StatementTrace {
public:
    explicit StatementTrace(sqlite3* db) : m_db(db)
    {
        sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &StatementTrace::OnTrace, this);
    }
    ~StatementTrace()
    {
        if (m_db)
            sqlite3_trace_v2(m_db, 0, nullptr, nullptr);
    }
    StatementTrace(const StatementTrace&) = delete;
    StatementTrace& operator=(const StatementTrace&) = delete;

    int Count(const std::string& text) const
    {
        int count = 0;
        for (const std::string& seen : m_statements)
            count += seen == text;
        return count;
    }
    int CountPrefix(const std::string& prefix) const
    {
        int count = 0;
        for (const std::string& seen : m_statements)
            count += seen.rfind(prefix, 0) == 0;
        return count;
    }
    void Clear() { m_statements.clear(); }
    // The connection was closed while traced: there is nothing to detach from.
    void ConnectionClosed() { m_db = nullptr; }

private:
    static int OnTrace(unsigned, void* context, void*, void* text)
    {
        static_cast<StatementTrace*>(context)->m_statements.emplace_back(static_cast<const char*>(text));
        return 0;
    }

    sqlite3* m_db;
    std::vector<std::string> m_statements;
};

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
