/*
 * Binds the general dispatcher to the main database and offers free functions to reach it. The
 * start and run functions fetch the current dispatcher at each call and answer false or 0 when
 * there is none, so callers need no test of their own. The immediate forms all end in RunNow() and
 * differ in who owns the command and in what they answer.
 */
#include "database/dispatch/DBDispatch.h"

#include "core/runtime/CurrentInstance.h"
#include "core/threads/LiveCmd.h"
#include "core/threads/ThreadRole.h"
#include "database/dispatch/DBDispatchThread.h"

DBDispatch::DBDispatch(CLiveDB& database)
    : Dispatcher("<DB_DISPATHCER>", "DBDispatchEngine"), m_database(database)
{
}

std::unique_ptr<DispatchThread> DBDispatch::CreateWorker()
{
    return std::make_unique<DBDispatchThread>(m_database);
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
    // Stands before the wait, since a thread that must not wait would already be blocked after it.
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
    // The result counts only if the command ran.
    return dispatcher && dispatcher->RunNow(command, &result) ? result : 0;
}

bool RunDbCommandInPlace(CLiveCmd& command)
{
    DBDispatch* const dispatcher = GetDBDispatch();
    return dispatcher && dispatcher->RunInPlace(command);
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
