#include "database/albums/AlbumManager.h"

#include "core/live/BaseCollection.h"
#include "core/text/Guid.h"
#include "database/albums/AlbumFrontEnd.h"
#include "database/dispatch/DBDispatch.h"
#include "database/tables/LiveDBObjects.h"
#include "database/watched/WatchedFolderHost.h"

std::atomic<CBaseCollection*> LocalAlbumCollection{nullptr};
std::atomic<CBaseCollection*> RemoteAlbumCollection{nullptr};

CLiveAlbumObject* CAlbumManager::FindAlbum(const std::string& albumGuid)
{
    CBaseCollection* const collection = GetCollection();
    if (!collection || albumGuid.empty())
        return nullptr;
    GuidKey key;
    key.SetStdString(albumGuid);
    CLiveObject* object = nullptr;
    if (!collection->GetObjectByKey(key.text, &object))
        return nullptr;
    if (auto* album = dynamic_cast<CLiveAlbumObject*>(object))
        return album;
    object->Release();
    return nullptr;
}

void CAlbumManager::GetOwnAlbumGuids(std::vector<std::string>& out)
{
    std::string machineGuid;
    std::string clientGuid;
    GetMachineAndLocalClientGUID(machineGuid, clientGuid);
    if (machineGuid.empty() || clientGuid.empty())
        return;
    if (DB_FetchRootAlbumGuids(clientGuid, machineGuid, &out))
        (void)WaitForDatabaseIdle(); // a stopped dispatcher leaves the list as it is
}

CAlbumManager* GetLocalAlbumManager()
{
    static CLocalAlbumManager manager;
    return &manager;
}

CAlbumManager* GetRemoteAlbumManager()
{
    static CRemoteAlbumManager manager;
    return &manager;
}
