/*
 * Looks up the current host on each call, keeping no pointer.
 */
#include "database/watched/WatchedFolderHost.h"

#include "core/runtime/CurrentInstance.h"

IWatchedFolderHost* GetWatchedFolderHost()
{
    return CurrentInstance<IWatchedFolderHost>::Get();
}
