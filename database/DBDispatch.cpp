#include "database/DBDispatch.h"

#include "core/LiveCmd.h"
#include "database/DBDispatchThread.h"
#include "database/LiveDB.h"

DBDispatch::DBDispatch() : Dispatcher("<DB_DISPATHCER>", "DBDispatchEngine")
{
}

std::unique_ptr<DispatchThread> DBDispatch::CreateWorker()
{
    return std::make_unique<DBDispatchThread>(GetLiveDB());
}

DBDispatch* GetDBDispatch()
{
    // The database object is made first so that it outlives the dispatcher,
    // whose teardown may still run commands at exit.
    GetLiveDB();
    static DBDispatch dispatcher;
    return &dispatcher;
}

bool StartDatabaseDispatch()
{
    return GetDBDispatch()->Start();
}

bool WaitForDatabaseIdle()
{
    return DispatchWaitIdle(GetDBDispatch());
}

bool RunDbCommandNow(CLiveCmd* command)
{
    if (!command)
        return false;
    // The caller handed over an auto-delete command: it goes once the run
    // (or the refusal) is over.
    const std::unique_ptr<CLiveCmd> owned(command->GetAutoDelete() ? command : nullptr);
    return GetDBDispatch()->RunNow(*command);
}
