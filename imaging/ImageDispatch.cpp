#include "imaging/ImageDispatch.h"

#include "core/CurrentInstance.h"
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
    return CurrentInstance<ImageDispatch>::Get();
}

bool StartImageDispatch()
{
    ImageDispatch* const dispatcher = GetImageDispatch();
    return dispatcher && dispatcher->Start();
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
