/*
 * Reads album rows from the database, hands them out as separate album objects, and passes edits
 * and questions about shared albums on to the album manager. Both reads run a database command and
 * check its outcome before they use the result. Each object handed out carries one reference,
 * which the caller has to release, as HasSharedAlbumWithFiles does after its question is answered.
 */
#include "app/WatermarkAlbumHost.h"

#include "core/live/BaseCollection.h"
#include "database/albums/AlbumCmds.h"
#include "database/albums/AlbumManager.h"
#include "database/dispatch/DBDispatch.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"

#include <memory>
#include <utility>

namespace {

// A free-standing album object over the record, with the caller's reference.
CLiveAlbumObject* AlbumOf(std::unique_ptr<CT_AlbumInfo> record)
{
    // The GUID is read before release(), which leaves `record` null.
    auto* album = new CLiveAlbumObject(record->AlbumGUID.GetValue().c_str());
    album->AttachRecord(record.release());
    album->AddRef();
    return album;
}

} // namespace

CWatermarkAlbumHost::CWatermarkAlbumHost(CLiveOption& options, std::string userGuid, std::string machineGuid)
    : m_options(options), m_userGuid(std::move(userGuid)), m_machineGuid(std::move(machineGuid))
{
}

CLiveAlbumObject* CWatermarkAlbumHost::FindAlbum(const std::string& albumGuid)
{
    auto record = std::make_unique<CT_AlbumInfo>();
    if (albumGuid.empty())
        return nullptr;
    CGetAlbumInfoFromAlbumGuidCmd read(albumGuid, record.get());
    // The GUID that was read is compared as well, so a command that succeeds without filling in
    // the wanted row counts as not found.
    if (!RunDbCommandNow(read) || record->AlbumGUID.GetValue() != albumGuid)
        return nullptr;
    return AlbumOf(std::move(record));
}

void CWatermarkAlbumHost::GetAlbums(std::vector<CLiveAlbumObject*>& out)
{
    const std::unique_ptr<CSelfManagedCollection> albums(CSelfManagedCollection::Create("WatermarkAlbums"));
    CFetchAlbumsCmd read(m_userGuid, m_machineGuid, albums.get());
    if (!RunDbCommandNow(read))
        return;
    std::vector<CLiveObject*> objects;
    albums->GetObjects(objects);
    for (CLiveObject* object : objects) {
        const auto* album = dynamic_cast<CLiveAlbumObject*>(object);
        if (const CT_AlbumInfo* record = album ? album->GetTableRecord() : nullptr) {
            // The copy lets the new object live on after the collection is destroyed; a record
            // that fails to copy is left out of the result.
            auto copy = std::make_unique<CT_AlbumInfo>();
            if (record->CopyTo(*copy))
                out.push_back(AlbumOf(std::move(copy)));
        }
        // Gives back the reference that came with GetObjects, for skipped objects too.
        object->Release();
    }
}

void CWatermarkAlbumHost::UpdateAlbum(CLiveAlbumObject* album, int flags)
{
    // An album that could not be written keeps its old row.
    (void)GetLocalAlbumManager()->UpdateAlbum(album, flags);
}

bool CWatermarkAlbumHost::HasSharedAlbumWithFiles()
{
    std::vector<CLiveAlbumObject*> albums;
    GetAlbums(albums);
    const bool found = CAlbumManager::AnySharedAlbumHasFiles(albums);
    for (CLiveAlbumObject* album : albums)
        album->Release();
    return found;
}

void CWatermarkAlbumHost::NotifyContactsIfOnline()
{
    CAlbumManager::NotifyContactsIfOnline();
}
