/*
 * Looks up the current IWatchedFolderHost through CurrentInstance on each call.
 */
#include "database/WatchedFolderHost.h"

#include "core/CurrentInstance.h"

IWatchedFolderHost* GetWatchedFolderHost()
{
    return CurrentInstance<IWatchedFolderHost>::Get();
}
