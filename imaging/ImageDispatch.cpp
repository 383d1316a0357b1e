/*
 * Keeps the program's access to its two picture dispatchers in one place: the free functions look
 * up the current instance on each call, so none of them holds a pointer that could outlive the
 * profile.
 */
#include "imaging/ImageDispatch.h"

#include "core/runtime/CurrentInstance.h"
#include "core/threads/LiveQueue.h"

ImageDispatch::ImageDispatch() : Dispatcher("<IM_DISPATCHER>", nullptr)
{
}

bool ImageDispatch::DispatchHasImageRequest(const CLiveImageDescriptor* descriptor) const
{
    // The shared pointer keeps the queue alive for the search, whatever the dispatcher does with
    // its own meanwhile.
    const std::shared_ptr<CLiveQueue> queue = GetQueue();
    return descriptor && queue && queue->ContainsImageRequest(*descriptor) != 0;
}

ImageDispatch* GetImageDispatch()
{
    return CurrentInstance<ImageDispatch>::Get();
}

RemoteImageDispatch* GetRemoteImageDispatch()
{
    return CurrentInstance<RemoteImageDispatch>::Get();
}

bool StartImageDispatch()
{
    ImageDispatch* const local = GetImageDispatch();
    if (!local || !local->Start())
        return false;
    RemoteImageDispatch* const remote = GetRemoteImageDispatch();
    return !remote || remote->Start();
}

bool SyncImageDispatch()
{
    return DispatchWaitIdle(GetImageDispatch());
}

void CancelImageJobs(const std::string& key)
{
    DispatchCullByKey(GetImageDispatch(), key);
}
