/*
 * Keeps a file collection for each search album and ties it to the album's object in a shared
 * collection by one GUID. CreateSearchAlbum registers both, a reply later fetches the files
 * through FindFiles, and removals and lookups go over the ids in m_albums or the list from
 * AllFiles. m_mutex guards only m_byKey; the collections themselves are worked on after it is
 * released, through shared pointers that outlive a removal.
 */
#include "ui/account/search/SearchAlbums.h"

#include "core/live/BaseCollection.h"
#include "core/text/Guid.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "imaging/LiveThumbObject.h"

#include <vector>

namespace {

std::string AlbumGuidOf(CLiveObject* object)
{
    const auto* album = dynamic_cast<CLiveAlbumObject*>(object);
    const CT_AlbumInfo* record = album ? album->GetTableRecord() : nullptr;
    return record ? record->AlbumGUID.GetValue() : std::string();
}

} // namespace

CSearchAlbums::CSearchAlbums(CBaseCollection& albums) : m_albums(albums) {}

CSearchAlbums::~CSearchAlbums() = default;

std::shared_ptr<CSelfManagedCollection> CSearchAlbums::CreateSearchAlbum(bool local, const std::string& name,
                                                                         CLiveThumbObject* source)
{
    const std::string guid = CreateGuidString();
    std::shared_ptr<CSelfManagedCollection> files(CSelfManagedCollection::Create(guid.c_str()));
    if (!files)
        return nullptr;
    {
        // Registered before the album object is added, so that whoever meets the album in m_albums
        // can already find its files. A failed add takes the entry out again.
        const std::lock_guard lock(m_mutex);
        m_byKey[guid] = Album{files, CLiveObjectPtr<CLiveThumbObject>(source)};
    }
    auto record = std::make_unique<CT_AlbumInfo>();
    record->AlbumGUID.SetValue(guid);
    record->AlbumName.SetValue(name);
    record->AlbumTypeFlag.SetValue(local ? kLocalSearchType : kPublicSearchType);
    if (AddRecordObject<CLiveAlbumObject>(m_albums, std::move(record)) < 0) {
        const std::lock_guard lock(m_mutex);
        m_byKey.erase(guid);
        return nullptr;
    }
    return files;
}

std::shared_ptr<CSelfManagedCollection> CSearchAlbums::FindFiles(const std::string& key,
                                                                 CLiveObjectPtr<CLiveThumbObject>* source) const
{
    const std::lock_guard lock(m_mutex);
    // Only the first 32 characters count, so a longer key finds the album named by its start. When
    // none is found, `source` keeps what it held.
    const auto found = m_byKey.find(key.substr(0, 32));
    if (found == m_byKey.end())
        return nullptr;
    if (source)
        *source = found->second.source;
    return found->second.files;
}

bool CSearchAlbums::RemoveSearchAlbum(int id)
{
    CLiveObjectPtr<CLiveObject> album;
    CLiveObject* raw = nullptr;
    if (!m_albums.GetObjectById(id, &raw))
        return false;
    album.Attach(raw);
    const std::string guid = AlbumGuidOf(album.get());
    Album removed;
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_byKey.find(guid);
        if (found == m_byKey.end())
            return false;
        // Taking the entry out under the lock lets just one of two simultaneous removals go on,
        // and a FindFiles call from here on finds nothing. A reply that already holds `files`
        // keeps a live collection.
        removed = std::move(found->second);
        m_byKey.erase(found);
    }
    removed.files->RemoveAll();
    GuidKey key;
    key.SetStdString(guid);
    return m_albums.RemoveByKey(key.c_str());
}

void CSearchAlbums::ClearSearchResults()
{
    // By the ids the collection holds: a removal leaves the other ids as
    // they were, so they are not 1 to the count.
    std::vector<int> ids;
    m_albums.GetIds(ids);
    for (const int id : ids)
        (void)RemoveSearchAlbum(id);
}

std::vector<std::shared_ptr<CSelfManagedCollection>> CSearchAlbums::AllFiles() const
{
    std::vector<std::shared_ptr<CSelfManagedCollection>> all;
    // The pointers are copied in order of GUID, so the first album FindSearchResultRecord looks at
    // is the one with the lowest GUID, not the oldest search.
    const std::lock_guard lock(m_mutex);
    for (const auto& [guid, album] : m_byKey)
        all.push_back(album.files);
    return all;
}

void CSearchAlbums::RemoveFromSearchResults(const std::string& key)
{
    const auto all = AllFiles();
    GuidKey objectKey;
    objectKey.SetStdString(key);
    for (const auto& files : all)
        (void)files->RemoveByKey(objectKey.c_str());
}

bool CSearchAlbums::FindSearchResultRecord(const std::string& fileGuid, CT_FileInfo& record) const
{
    const auto all = AllFiles();
    GuidKey key;
    key.SetStdString(fileGuid);
    for (const auto& files : all) {
        CLiveObject* raw = nullptr;
        if (!files->GetObjectByKey(key.c_str(), &raw))
            continue;
        CLiveObjectPtr<CLiveObject> hit;
        hit.Attach(raw);
        const auto* thumb = dynamic_cast<CLiveThumbObject*>(hit.get());
        // A hit without a file record does not end the search; the next album is tried. The first
        // one with a record decides, even if its copy fails.
        if (thumb && thumb->GetFileRecord())
            return thumb->GetFileRecord()->CopyTo(record);
    }
    return false;
}
