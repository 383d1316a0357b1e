#include "database/albums/PeerAccessPolicy.h"

#include "core/live/BaseCollection.h"
#include "core/settings/LiveOption.h"
#include "database/tables/AlbumFlags.h"
#include "database/albums/AlbumPermission.h"
#include "database/albums/AlbumTree.h"
#include "database/people/BlockedContacts.h"
#include "database/dispatch/DBDispatch.h"
#include "database/files/FileRecordFrontEnd.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"

#include <memory>
#include <vector>

namespace {

enum class Visibility { None, ByPublicAlbum, ByPrivateAlbum };

// The album records holding the file, in the database's order; their objects
// go with the collection.
class ContainingAlbums {
public:
    explicit ContainingAlbums(const CT_FileInfo* file)
        : m_collection(CSelfManagedCollection::Create("PeerAccessAlbums"))
    {
        if (!file || !m_collection || !DB_GetContainingAlbums(file->FileGUID.GetValue(), m_collection.get())
            || !WaitForDatabaseIdle())
            return;
        m_collection->GetObjects(m_objects);
    }
    ~ContainingAlbums() { ReleaseLiveObjects(m_objects); }
    ContainingAlbums(const ContainingAlbums&) = delete;
    ContainingAlbums& operator=(const ContainingAlbums&) = delete;

    std::vector<const CT_AlbumInfo*> Records() const
    {
        std::vector<const CT_AlbumInfo*> records;
        for (CLiveObject* object : m_objects) {
            const auto* album = dynamic_cast<CLiveAlbumObject*>(object);
            if (const CT_AlbumInfo* record = album ? album->GetTableRecord() : nullptr)
                records.push_back(record);
        }
        return records;
    }

private:
    std::unique_ptr<CSelfManagedCollection> m_collection;
    std::vector<CLiveObject*> m_objects;
};

// A private top-level album, or a sub-album of one, whose permissions grant
// the contact.
bool GrantedPrivately(const CT_ContactBaseInfo* contact, const CT_AlbumInfo* album)
{
    if (DB_IsTopLevelAlbum(album) != 0)
        return IsPrivateAlbum(album) && HasAlbumPermission(contact, album, true, true);
    CT_AlbumInfo top;
    return DB_GetTopLevelAlbum(album, &top) != 0 && IsPrivateAlbum(&top)
           && HasAlbumPermission(contact, album, true, true);
}

Visibility FileVisibility(const CT_ContactBaseInfo* contact, const CT_FileInfo* file)
{
    const ContainingAlbums albums(file);
    for (const CT_AlbumInfo* album : albums.Records()) {
        if (IsPublicAlbum(album))
            return Visibility::ByPublicAlbum;
        if (GrantedPrivately(contact, album))
            return Visibility::ByPrivateAlbum;
    }
    return Visibility::None;
}

} // namespace

bool PeerAccessPolicy::CanSeeAlbum(const CT_ContactBaseInfo* contact, const CT_AlbumInfo* album,
                                   PeerAccessLevel level) const
{
    if (IsPublicAlbum(album))
        return true;
    if (!IsPrivateAlbum(album))
        return false;
    return level == 0 && contact && HasAlbumPermission(contact, album, true, true);
}

bool PeerAccessPolicy::CanChat(const std::string& userGuid, PeerAccessLevel level) const
{
    if (level == 3)
        return false;
    CLiveObjectPtr<CLiveObject> object;
    object.Attach(FindContactObject(userGuid.c_str()));
    const auto* contact = dynamic_cast<CLiveContactObject*>(object.get());
    const CT_ContactBaseInfo* record = contact ? contact->GetTableRecord() : nullptr;

    std::uint32_t availability = 0;
    std::string status;
    if (CLiveOption* settings = m_settings.load()) {
        (void)settings->GetDWORD("ChatAvailability", availability); // unset: everybody
        (void)settings->GetStdString("OnlineStatus", status);
    }
    if (DB_IsBlockedContactCached(userGuid) != 0 || status == "0004")
        return false;
    if (availability == 0)
        return true;
    if (availability != 1 || !record)
        return false;
    const std::string themToMe = record->ThemToMeTypeFlag.GetValue();
    return themToMe == "0002" || themToMe == "0003" || record->MeToThemTypeFlag.GetValue() == "0002";
}

bool PeerAccessPolicy::CanAccessFile(const CT_ContactBaseInfo* contact, const CT_FileInfo* file,
                                     PeerAccessLevel level) const
{
    switch (FileVisibility(contact, file)) {
    case Visibility::ByPublicAlbum:
        return true;
    case Visibility::ByPrivateAlbum:
        return level == 0;
    case Visibility::None:
        break;
    }
    return false;
}

bool PeerAccessPolicy::CanDownloadFile(const CT_ContactBaseInfo* contact, const CT_FileInfo* file,
                                       PeerAccessLevel level) const
{
    const Visibility visibility = FileVisibility(contact, file);
    if (visibility == Visibility::None || (visibility == Visibility::ByPrivateAlbum && level != 0))
        return false;
    const ContainingAlbums albums(file);
    for (const CT_AlbumInfo* album : albums.Records()) {
        const bool counts = IsPublicAlbum(album)
                            || (IsPrivateAlbum(album) && level == 0 && contact
                                && HasAlbumPermission(contact, album, true, true));
        if (counts && album->AllowDownloads.IsSet())
            return true;
    }
    return false;
}

PeerAccessPolicy& GetPeerAccessPolicy()
{
    static PeerAccessPolicy policy;
    return policy;
}
