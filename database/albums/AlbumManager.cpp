/*
 * Looks up album objects in a live collection and carries edits of their records to the database.
 * The lookups end in AsAlbum, which hands on the reference of an album and drops that of another
 * kind, so the caller releases just what it receives. An edit runs through UpdateAlbum: stamp,
 * windows, row, contacts, transcoder, in that order. The two managers share this code and differ
 * in the global pointer their GetCollection loads.
 */
#include "database/albums/AlbumManager.h"

#include "core/live/BaseCollection.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/ClientIdentity.h"
#include "core/text/Guid.h"
#include "core/text/TextFormat.h"
#include "database/albums/AlbumCmds.h"
#include "database/albums/AlbumContactNotifier.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/media/MediaTranscodeMgr.h"
#include "database/tables/AlbumFlags.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "database/watched/WatchedFolderHost.h"

namespace {

// The album of a live object, or null (releasing any other kind).
CLiveAlbumObject* AsAlbum(CLiveObject* object)
{
    if (object == nullptr)
        return nullptr;
    if (auto* album = dynamic_cast<CLiveAlbumObject*>(object))
        return album;
    // The lookup handed over a reference. Giving it back here lets callers treat another kind of
    // object like a missing one, with a plain null test.
    object->Release();
    return nullptr;
}

} // namespace

// GetCollection loads these pointers afresh on each call, so a manager obtained before the session
// began works once they are set.
std::atomic<CBaseCollection*> LocalAlbumCollection{nullptr};
std::atomic<CBaseCollection*> RemoteAlbumCollection{nullptr};

CLiveAlbumObject* CAlbumManager::FindAlbum(const std::string& albumGuid)
{
    // Loaded once into a local, so the null test and the lookup below use the same pointer even if
    // the global changes in between.
    CBaseCollection* const collection = GetCollection();
    if (!collection || albumGuid.empty())
        return nullptr;
    GuidKey key;
    key.SetStdString(albumGuid);
    CLiveObject* object = nullptr;
    if (!collection->GetObjectByKey(key.text, &object))
        return nullptr;
    return AsAlbum(object);
}

CLiveAlbumObject* CAlbumManager::FindAlbumById(int id)
{
    CBaseCollection* const collection = GetCollection();
    CLiveObject* object = nullptr;
    if (!collection || !collection->GetObjectById(id, &object))
        return nullptr;
    return AsAlbum(object);
}

// Appends to out without clearing it. Objects that are not albums are released on the way and
// leave no entry.
void CAlbumManager::GetAlbums(std::vector<CLiveAlbumObject*>& out)
{
    CBaseCollection* const collection = GetCollection();
    if (!collection)
        return;
    std::vector<CLiveObject*> objects;
    collection->GetObjects(objects);
    for (CLiveObject* object : objects)
        if (CLiveAlbumObject* album = AsAlbum(object))
            out.push_back(album);
}

bool CAlbumManager::IsPublicAlbum(const std::string& albumGuid)
{
    CLiveAlbumObject* const album = FindAlbum(albumGuid);
    if (!album)
        return false;
    // The answer is taken before Release, since the record belongs to the album object. The
    // leading :: picks the free function; without it the method's own name would hide it.
    const bool isPublic = ::IsPublicAlbum(album->GetTableRecord());
    album->Release();
    return isPublic;
}

bool CAlbumManager::SaveAlbum(CLiveAlbumObject* album)
{
    const CT_AlbumInfo* const record = album ? album->GetTableRecord() : nullptr;
    if (!record)
        return false;
    CUpdateAlbumInfoCmd update(record);
    return RunDbCommandNowResult(update) != 0;
}

bool CAlbumManager::UpdateAlbum(CLiveAlbumObject* album, int flags)
{
    CT_AlbumInfo* const record = album ? album->GetTableRecord() : nullptr;
    if (!record)
        return false;
    // Stamped before the save so that the written row carries the new date. The flags are
    // independent bits: 5 (1 + 4) stamps and transcodes without telling contacts, while
    // kAlbumUpdateEdit, 7, does all three.
    if ((flags & kAlbumUpdateStamp) != 0)
        record->AlbumLastUpdateDate.SetValue(GetUtcTimestampNow());
    // The windows are told before the row is written, so this notice does not depend on the
    // outcome of the save.
    if (CBaseCollection* const collection = GetCollection())
        (void)collection->NotifyChanged(record->AlbumGUID.GetValue().c_str()); // an album of no collection has no window
    // A stopped dispatcher wrote nothing: the contacts are not told of it.
    if (!SaveAlbum(album))
        return false;
    if ((flags & kAlbumUpdateNotify) != 0)
        NotifyContactsIfOnline();
    if ((flags & kAlbumUpdateTranscode) != 0)
        (void)MediaTranscodeMgr::GetInstance()->StartTranscoding(1);
    return true;
}

bool CAlbumManager::UpdateAlbumByGuid(const std::string& albumGuid, int flags)
{
    CLiveAlbumObject* const album = FindAlbum(albumGuid);
    if (!album)
        return false;
    const bool updated = UpdateAlbum(album, flags);
    // The reference from FindAlbum is given back whether or not the update succeeded.
    album->Release();
    return updated;
}

void CAlbumManager::NotifyContactsIfOnline()
{
    // Without a current notifier this does nothing.
    if (IAlbumContactNotifier* const notifier = CurrentInstance<IAlbumContactNotifier>::Get())
        notifier->NotifyContactsIfOnline();
}

void CAlbumManager::NotifyAlbumsChanged(int notify)
{
    NotifyContactsIfOnline();
    (void)MediaTranscodeMgr::GetInstance()->StartTranscoding(notify);
}

bool CAlbumManager::HasSharedAlbumWithFiles()
{
    std::vector<CLiveAlbumObject*> albums;
    GetAlbums(albums);
    // The albums must stay referenced until this returns, because it reads their records. They are
    // released only afterwards.
    const bool found = AnySharedAlbumHasFiles(albums);
    for (CLiveAlbumObject* album : albums)
        album->Release();
    return found;
}

bool CAlbumManager::AnySharedAlbumHasFiles(const std::vector<CLiveAlbumObject*>& albums)
{
    for (const CLiveAlbumObject* album : albums) {
        const CT_AlbumInfo* record = album->GetTableRecord();
        if (IsSharedAlbum(record)) {
            // An empty row that only names the table, and through its field address the column, to
            // count in. Counting stops at the first hit: for a private album, a shared one with 0
            // files and a shared one with 3, two counts run and the answer is true.
            const CT_AlbumToFiles row;
            if (DB_CountDBMatches(&row, &row.AlbumGUID, record->AlbumGUID.GetValue()) > 0)
                return true;
        }
    }
    return false;
}

void CAlbumManager::GetOwnAlbumGuids(std::vector<std::string>& out)
{
    std::string machineGuid;
    std::string clientGuid;
    (void)GetMachineAndLocalClientGUID(machineGuid, clientGuid);
    // Both GUIDs are needed to pick out the member's albums. If either is empty, out stays as it
    // was.
    if (machineGuid.empty() || clientGuid.empty())
        return;
    // The command takes the client GUID first, the reverse of the call above. Both are strings, so
    // a swap would compile unnoticed.
    CFetchRootAlbumsCmd fetch(clientGuid, machineGuid, &out);
    (void)RunDbCommandNow(fetch); // a stopped dispatcher leaves the list as it is
}

CAlbumManager* GetLocalAlbumManager()
{
    // Built on the first call and shared by all callers, who must not delete it.
    static CLocalAlbumManager manager;
    return &manager;
}

CAlbumManager* GetRemoteAlbumManager()
{
    static CRemoteAlbumManager manager;
    return &manager;
}
