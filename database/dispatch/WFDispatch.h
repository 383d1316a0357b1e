#pragma once

#include "core/threads/Dispatcher.h"

#include <memory>

class DispatchThread;

// The watched-folder dispatcher: the command dispatcher (an unnamed pool
// thread, queue "<WF_DISPATHCER>") whose one worker runs the scans that keep
// the watched folders' albums in step with the disk. Its commands post to
// the database dispatcher and wait, which is why they never run there.
// Posting, culling, waiting and stopping are the functions shared by every
// dispatcher (core/threads/Dispatcher.h).
class WFDispatch : public Dispatcher {
public:
    WFDispatch();

protected:
    std::unique_ptr<DispatchThread> CreateWorker() override;
};

// The program's one watched-folder dispatcher. The application starts it
// after the database dispatcher and stops it (DispatchStop) at the end of
// the session; a stopped one starts again with the next session.
WFDispatch* GetWFDispatch();
[[nodiscard]] bool StartWatchedFolderDispatch();
// DispatchWaitIdle on the watched-folder dispatcher.
bool WaitForWatchedFolderIdle();
