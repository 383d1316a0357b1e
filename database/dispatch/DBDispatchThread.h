#pragma once

#include "core/threads/DispatchThread.h"

#include <cstdint>

class CLiveDB;

// The worker of the database dispatcher. It hands every database command the
// database it works on, groups the commands of one wake into one transaction
// on the database's connection when three or more are waiting (one or two
// run in SQLite's autocommit mode), and commits what it began before it
// sleeps, so that no write waits in an open transaction for a later wake.
class DBDispatchThread : public DispatchThread {
public:
    explicit DBDispatchThread(CLiveDB& database) : m_database(database) {}

    // Drains the queue until stopped; 1 when it ran.
    int Run(std::uintptr_t param) override;
    // A database command runs with this worker's database; any other (a
    // barrier) as it is.
    int RunCommand(CLiveCmd& command) override;
    // Opens the batch's one transaction level, unless it is open already.
    int BeginBatch() override;
    // Commits the level this worker opened, if any. Also called by the
    // barrier before it releases its waiter.
    int EndBatch() override;
    // An immediate command's caller goes on only once what the command wrote
    // is committed; one that only read leaves the batch open.
    void SettleCall() override;

private:
    CLiveDB& m_database;
    // Touched only by the thread running the drain loop (and the commands it
    // executes).
    bool m_batchOpen = false;
    // The connection's change count when the batch began.
    std::int64_t m_changesAtBegin = 0;
};
