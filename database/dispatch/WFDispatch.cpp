/*
 * Provides the single watched-folder dispatcher and the calls that start it and wait for it to go
 * idle.
 */
#include "database/dispatch/WFDispatch.h"

#include "database/dispatch/WFDispatchThread.h"

WFDispatch::WFDispatch() : Dispatcher("<WF_DISPATHCER>", nullptr)
{
}

std::unique_ptr<DispatchThread> WFDispatch::CreateWorker()
{
    return std::make_unique<WFDispatchThread>();
}

WFDispatch* GetWFDispatch()
{
    // Built on the first call; later calls return the same object.
    static WFDispatch dispatcher;
    return &dispatcher;
}

bool StartWatchedFolderDispatch()
{
    return GetWFDispatch()->Start();
}

bool WaitForWatchedFolderIdle()
{
    return DispatchWaitIdle(GetWFDispatch());
}
