#include "imaging/ImageDispatch.h"

#include "core/DispatchThread.h"

namespace {

// The worker of a picture dispatcher; the batch hooks of the base do
// nothing, pictures need no transactions.
class IMDispatchThread : public DispatchThread {
};

} // namespace

std::unique_ptr<DispatchThread> ImageDispatch::CreateWorker()
{
    return std::make_unique<IMDispatchThread>();
}

ImageDispatch* GetImageDispatch()
{
    // Made after the database dispatcher, so that it is torn down first at
    // exit: its commands post to the database.
    GetDBDispatch();
    static ImageDispatch dispatcher;
    return &dispatcher;
}

bool StartImageDispatch()
{
    return GetImageDispatch()->Start();
}

bool SyncImageDispatch()
{
    return DispatchWaitIdle(GetImageDispatch());
}

void CancelImageJobsAndWait(const std::string& key)
{
    WaitForDatabaseIdle();
    DispatchCullByKey(GetImageDispatch(), key);
    SyncImageDispatch();
    WaitForDatabaseIdle();
}
