#include "database/dispatch/DBDispatch.h"

#include "core/runtime/CurrentInstance.h"
#include "core/threads/LiveCmd.h"
#include "core/threads/ThreadRole.h"
#include "database/dispatch/DBDispatchThread.h"
#include "database/tables/LiveDB.h"

DBDispatch::DBDispatch() : Dispatcher("<DB_DISPATHCER>", "DBDispatchEngine")
{
}

std::unique_ptr<DispatchThread> DBDispatch::CreateWorker()
{
    // Without an open profile there is no database to work on: the start fails.
    CLiveDB* const database = GetLiveDB();
    return database ? std::make_unique<DBDispatchThread>(*database) : nullptr;
}

DBDispatch* GetDBDispatch()
{
    return CurrentInstance<DBDispatch>::Get();
}

bool StartDatabaseDispatch()
{
    DBDispatch* const dispatcher = GetDBDispatch();
    return dispatcher && dispatcher->Start();
}

bool OnDatabaseThread()
{
    const DBDispatch* const dispatcher = GetDBDispatch();
    return dispatcher && dispatcher->OnWorkerThread();
}

bool WaitForDatabaseIdle()
{
    CheckMayWaitForQueue("WaitForDatabaseIdle");
    return DispatchWaitIdle(GetDBDispatch());
}

bool RunDbCommandNow(CLiveCmd& command)
{
    DBDispatch* const dispatcher = GetDBDispatch();
    return dispatcher && dispatcher->RunNow(command);
}

int RunDbCommandNowResult(CLiveCmd& command)
{
    DBDispatch* const dispatcher = GetDBDispatch();
    int result = 0;
    return dispatcher && dispatcher->RunNow(command, &result) ? result : 0;
}

bool RunDbCommandNow(CLiveCmd* command)
{
    if (!command)
        return false;
    // The caller handed over an auto-delete command: it goes once the run
    // (or the refusal) is over.
    const std::unique_ptr<CLiveCmd> owned(command->GetAutoDelete() ? command : nullptr);
    DBDispatch* const dispatcher = GetDBDispatch();
    return dispatcher && dispatcher->RunNow(*command);
}
