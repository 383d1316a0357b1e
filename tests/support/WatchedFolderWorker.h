#pragma once

#include "core/threads/Dispatcher.h"
#include "database/dispatch/WFDispatch.h"

namespace tulk::test {

// The watched-folder worker running beside the database's while this lives,
// as the user session runs it.
class WatchedFolderWorker {
public:
    WatchedFolderWorker() : m_started(StartWatchedFolderDispatch()) {}
    ~WatchedFolderWorker()
    {
        if (m_started)
            DispatchStop(GetWFDispatch());
    }
    WatchedFolderWorker(const WatchedFolderWorker&) = delete;
    WatchedFolderWorker& operator=(const WatchedFolderWorker&) = delete;

    bool Started() const { return m_started; }

private:
    const bool m_started;
};

} // namespace tulk::test
