#include "imaging/ImageDispatch.h"

#include "core/CurrentInstance.h"
#include "core/LiveQueue.h"
#include "database/DBDispatch.h"

ImageDispatch::ImageDispatch() : Dispatcher("<IM_DISPATCHER>", nullptr)
{
}

bool ImageDispatch::DispatchHasImageRequest(const CLiveImageDescriptor* descriptor) const
{
    const std::shared_ptr<CLiveQueue> queue = GetQueue();
    return descriptor && queue && queue->ContainsImageRequest(*descriptor) != 0;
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
