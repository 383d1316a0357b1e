#pragma once

#include "tests/support/Journal.h"

#include <sqlite3.h>

#include <string>

namespace tulk::test {

// Counts the statements a connection runs, by their exact text. Started
// records each statement as it begins; Finished only once it is done (so a
// "commit" seen is written). Safe while another thread runs the statements.
class StatementTrace {
public:
    enum class Moment { Started, Finished };

    explicit StatementTrace(sqlite3* db, Moment moment = Moment::Started);
    ~StatementTrace();
    StatementTrace(const StatementTrace&) = delete;
    StatementTrace& operator=(const StatementTrace&) = delete;

    int Count(const std::string& text) const { return m_journal.Count(text); }
    int CountPrefix(const std::string& prefix) const { return m_journal.CountPrefix(prefix); }
    void Clear() { m_journal.Clear(); }
    // The connection was closed while traced: there is nothing to detach from.
    void ConnectionClosed() { m_db = nullptr; }

private:
    static int OnTrace(unsigned event, void* context, void* statement, void* text);

    sqlite3* m_db;
    Journal m_journal;
};

} // namespace tulk::test
