#include "imaging/ImageDispatch.h"

#include "database/DBDispatch.h"

ImageDispatch::ImageDispatch() : Dispatcher("<IM_DISPATCHER>", nullptr)
{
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
