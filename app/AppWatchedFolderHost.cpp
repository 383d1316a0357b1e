/*
 * Looks the MyAlbums collection up on each call, keeping no pointer.
 */
#include "app/AppWatchedFolderHost.h"

#include "app/LiveCollections.h"

CBaseCollection* CAppWatchedFolderHost::LocalAlbums()
{
    return GetLiveCollection(LiveCollectionSlot::MyAlbums);
}
