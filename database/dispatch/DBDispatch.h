#pragma once

#include "core/threads/Dispatcher.h"

#include <memory>

class CLiveCmd;
class CLiveDB;
class DispatchThread;

// The database dispatcher: the command dispatcher (pool "DBDispatchEngine",
// queue "<DB_DISPATHCER>") with the database worker on the main database,
// which hands its commands that database and groups bursts of commands into
// transactions. Posting, culling, waiting and stopping are the functions
// shared by every dispatcher (core/threads/Dispatcher.h).
class DBDispatch : public Dispatcher {
public:
    // The database outlives the dispatcher.
    explicit DBDispatch(CLiveDB& database);

protected:
    std::unique_ptr<DispatchThread> CreateWorker() override;

private:
    CLiveDB& m_database;
};

// The database dispatcher of the open profile (CProfileDatabases makes it
// current); null while no profile is open, and then nothing can be posted
// and StartDatabaseDispatch fails.
DBDispatch* GetDBDispatch();
bool StartDatabaseDispatch();

// True on the database worker thread (inside a command's Execute).
bool OnDatabaseThread();

// DispatchWaitIdle on the database dispatcher: waits for every command
// queued before it. For the callers that need exactly that; the UI thread and
// the relay's event worker never do (core/threads/ThreadRole.h checks it).
bool WaitForDatabaseIdle();
// The immediate form for a caller's command: Dispatcher::RunNow on the
// database dispatcher, which waits for that command alone and commits what
// it wrote before the caller goes on. True once the command has run; false
// for a null command, when it could not be posted (then it did not run), or
// on the database thread itself. The command is freed after the call when
// its auto-delete flag is set, run or not; otherwise it stays with the caller.
bool RunDbCommandNow(CLiveCmd* command);
// The same for a command the caller keeps (on its stack, say): it is lent
// and stays alive until it has run. False when there is no dispatcher, when
// it could not be posted, or on the database thread itself.
[[nodiscard]] bool RunDbCommandNow(CLiveCmd& command);
// In place, for code already on the database thread (inside another
// command): runs the command at once as the worker runs its commands, with
// its database. False on any other thread (then it does not run).
bool RunDbCommandInPlace(CLiveCmd& command);
// The same, answering what the command's Execute answered (0 also when it
// could not run): for the few callers whose outcome shows nowhere else, such
// as an insert a unique index or a failing file can refuse.
[[nodiscard]] int RunDbCommandNowResult(CLiveCmd& command);
