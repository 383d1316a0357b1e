#pragma once

#include "core/threads/LiveCmd.h"
#include "database/dispatch/DbCall.h"

#include <functional>
#include <memory>

// Work for the watched-folder worker, which may wait on the database. Run
// with RunNow, its answer is what Execute returns; queued with a poster, the
// answer goes to `done` on the poster's thread (a window's call queue), so
// that a window asks without waiting, and is dropped when that receiver is
// gone.
class CWFCallCmd : public CLiveCmd {
public:
    explicit CWFCallCmd(std::function<int()> work);
    CWFCallCmd(std::function<int()> work, DbCallPoster post, std::function<void(int)> done);
    // The work's answer; 0 when it was to be posted and the receiver is gone.
    int Execute() override;

private:
    std::function<int()> m_work;
    DbCallPoster m_post;
    // Shared, so that the posted call stays copyable.
    std::shared_ptr<std::function<void(int)>> m_done;
};
