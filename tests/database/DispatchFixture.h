#pragma once

#include "core/LiveCmd.h"
#include "core/PPL_Event.h"
#include "database/DBDispatch.h"
#include "database/LiveDB.h"
#include "database/ProfileDatabases.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tulk::test {

// Bound of every wait in these tests; only reached when something is broken.
constexpr int kWaitMs = 30000;

// What happened, in order, across threads.
class Journal {
public:
    void Add(std::string entry)
    {
        const std::lock_guard lock(m_mutex);
        m_entries.push_back(std::move(entry));
    }
    std::vector<std::string> Entries() const
    {
        const std::lock_guard lock(m_mutex);
        return m_entries;
    }
    int Count(const std::string& entry) const
    {
        const std::lock_guard lock(m_mutex);
        int count = 0;
        for (const std::string& seen : m_entries)
            count += seen == entry;
        return count;
    }
    int CountPrefix(const std::string& prefix) const
    {
        const std::lock_guard lock(m_mutex);
        int count = 0;
        for (const std::string& seen : m_entries)
            count += seen.rfind(prefix, 0) == 0;
        return count;
    }
    void Clear()
    {
        const std::lock_guard lock(m_mutex);
        m_entries.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_entries;
};

// Records the statements the dispatcher's connection has finished (so a
// "commit" seen here is done); the worker thread writes while the test reads.
class LockedTrace {
public:
    explicit LockedTrace(sqlite3* db) : m_db(db)
    {
        sqlite3_trace_v2(m_db, SQLITE_TRACE_PROFILE, &LockedTrace::OnTrace, this);
    }
    ~LockedTrace() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
    LockedTrace(const LockedTrace&) = delete;
    LockedTrace& operator=(const LockedTrace&) = delete;

    int Count(const std::string& text) const { return m_journal.Count(text); }
    int CountPrefix(const std::string& prefix) const { return m_journal.CountPrefix(prefix); }

private:
    static int OnTrace(unsigned, void* context, void* statement, void*)
    {
        const char* const text = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
        static_cast<LockedTrace*>(context)->m_journal.Add(text ? text : "");
        return 0;
    }

    sqlite3* m_db;
    Journal m_journal;
};

// Writes its name to the journal when run and counts its deletion.
class JournalCmd : public CLiveCmd {
public:
    JournalCmd(Journal* journal, std::string name, std::atomic<int>* deleted = nullptr,
               std::string key = kNoCullKey)
        : CLiveCmd(std::move(key)), m_journal(journal), m_name(std::move(name)), m_deleted(deleted)
    {
    }
    ~JournalCmd() override
    {
        if (m_deleted)
            ++*m_deleted;
    }
    int Execute() override
    {
        m_journal->Add(m_name);
        return 1;
    }

private:
    Journal* m_journal;
    std::string m_name;
    std::atomic<int>* m_deleted;
};

// Runs a function on the dispatcher thread, where the fetches run.
class FunctionCmd : public CLiveCmd {
public:
    explicit FunctionCmd(std::function<int()> body) : CLiveCmd(kNoCullKey), m_body(std::move(body)) {}
    int Execute() override { return m_body(); }

private:
    std::function<int()> m_body;
};

// Holds the worker inside Execute until released, so that the test can line
// up commands while it sleeps on nothing.
class HoldCmd : public CLiveCmd {
public:
    HoldCmd() : CLiveCmd(kNoCullKey) { SetAutoDelete(0); }
    int Execute() override
    {
        started->Set();
        release->Wait(kWaitMs);
        return 1;
    }
    std::unique_ptr<PPL_Event> started{PPL_CreateEvent(true, false)};
    std::unique_ptr<PPL_Event> release{PPL_CreateEvent(true, false)};
};

// The three database files of a profile in a temporary folder and the
// database dispatcher running on them.
class DispatchFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(OpenDatabases(m_home.path().string()));
        ASSERT_TRUE(StartDatabaseDispatch());
    }

    void TearDown() override
    {
        DispatchStop(GetDBDispatch());
        CloseDatabases();
    }

    // Parks the worker inside a command; Release lets it go on.
    void Hold()
    {
        ASSERT_TRUE(DispatchPostTail(GetDBDispatch(), &m_hold));
        ASSERT_EQ(m_hold.started->Wait(kWaitMs), PPL_OK);
    }
    void Release() { m_hold.release->Set(); }

    std::string MainPath() const { return (m_home.path() / "QORV_20.DB").string(); }

    // Rows of a table as another connection sees them: committed rows only.
    // Only while the dispatcher is idle: the dispatcher's connection has no
    // busy handler, so a reader holding the file would make its writes fail.
    int CommittedRows(const std::string& table) const
    {
        sqlite3* other = nullptr;
        int rows = -1;
        if (sqlite3_open_v2(MainPath().c_str(), &other, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(other, kWaitMs);
            sqlite3_stmt* statement = nullptr;
            const std::string sql = "SELECT COUNT(*) FROM " + table;
            if (sqlite3_prepare_v2(other, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
                sqlite3_step(statement) == SQLITE_ROW)
                rows = sqlite3_column_int(statement, 0);
            sqlite3_finalize(statement);
        }
        sqlite3_close(other);
        return rows;
    }

    // Polls until the condition holds; false at the bound.
    template <class Condition>
    static bool WaitFor(Condition condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    TempHome m_home{false};
    CProfileDatabases m_databases;
    HoldCmd m_hold;
};

} // namespace tulk::test
