/*
 * Stores the member's connection type and slot count and carries a change through to the media and
 * the contacts. Save writes both settings, then marks the media, restarts the transcoder and, if
 * the slot count moved, tells the contacts. Marking runs as one command on the database thread;
 * only after it succeeds are the live albums and the files shown in the pane brought into line
 * with the rows. Live objects are handed out with a reference that each loop here must release.
 */
#include "ui/account/options/ConnectionSpeed.h"

#include "core/live/BaseCollection.h"
#include "core/live/LiveObject.h"
#include "core/settings/LiveOption.h"
#include "core/text/TextFormat.h"
#include "database/albums/AlbumManager.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/dispatch/DbCall.h"
#include "database/files/LiveFileObject.h"
#include "database/media/MediaFileCmds.h"
#include "database/tables/LiveDB.h"
#include "database/media/MediaTranscodeMgr.h"
#include "database/sqlite/DBQuery.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "media/graphs/StreamProfile.h"
#include "netcore/requests/ContactNotifications.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* kConnectionType = "ConnectionType";
constexpr const char* kTotalSlots = "TotalSlots";

// The type codes must match those in the query of MarkAndStamp, which picks the albums to stamp.
bool IsLocalMedia(const CT_FileInfo& file)
{
    const std::string type = file.ContentTypeFlag.GetValue();
    return file.IsLocalFile.IsSet() && (type == "0002" || type == "0003");
}

// On the database thread: marks the files, then stamps the albums among
// `albumGuids` that hold a marked file; their GUIDs, or nothing when the
// mark failed.
std::optional<std::vector<std::string>> MarkAndStamp(CLiveDB& database, int decodeState,
                                                     const std::vector<std::string>& albumGuids,
                                                     const std::string& now)
{
    // The mark comes first, as a failure here must leave the albums unstamped. An empty list,
    // unlike no list, means that the files were marked but no album was stamped.
    CMarkAllMediaWithTranscodedStateCmd mark(decodeState);
    if (mark.Execute(database) != 1)
        return std::nullopt;
    // Two queries, because `check` still has its cursor open on a row while `write` reads and
    // updates the album.
    const std::unique_ptr<CDBQuery> check = database.NewQuery();
    const std::unique_ptr<CDBQuery> write = database.NewQuery();
    if (!check || !write)
        return std::nullopt;
    const CT_FileInfo file;
    const CT_AlbumToFiles link;
    // Asks only whether the album holds at least one such file, hence LIMIT 1. The album's GUID is
    // bound to the question mark, so one text serves the whole loop.
    const std::string hasMedia = "SELECT 1 FROM " + link.GetTableName() + " JOIN " + file.GetTableName() + " ON " +
                                 file.GetTableName() + ".FileGUID = " + link.GetTableName() + ".FileGUID WHERE " +
                                 link.GetTableName() + ".AlbumGUID = ? AND " + file.GetTableName() +
                                 ".ContentTypeFlag IN ('0002', '0003') LIMIT 1";
    std::vector<std::string> stamped;
    for (const std::string& guid : albumGuids) {
        bool failed = false;
        if (!check->OpenCursorWith(hasMedia, {guid}) || !check->NextRow(&failed))
            continue; // no media, or a file list that cannot be read
        CT_AlbumInfo album;
        bool end = false;
        // `end` is set when no row has this GUID; such an album is skipped.
        if (!write->Select(album, &album.AlbumGUID, guid) || !write->ReadRecord(album, &end) || end)
            continue;
        album.AlbumLastUpdateDate.SetValue(now);
        // Only an album whose row was written is reported back, so the caller never gives a live
        // record a stamp the database did not take.
        if (write->Update(album, &album.AlbumGUID, guid))
            stamped.push_back(guid);
    }
    return stamped;
}

} // namespace

CConnectionSpeed::CConnectionSpeed(CLiveOption& userSettings, CBaseCollection* paneFiles)
    : m_settings(userSettings), m_paneFiles(paneFiles)
{
}

unsigned CConnectionSpeed::MaxSlots(int connectionType)
{
    return GetSuggestedSlotCount(connectionType);
}

// A stored 8 with a maximum of 2 gives 2; a stored 1 stays 1.
unsigned CConnectionSpeed::SlotSelection(std::uint32_t storedSlots, unsigned maxSlots)
{
    return static_cast<unsigned>(std::min<std::uint32_t>(storedSlots, maxSlots));
}

std::uint32_t CConnectionSpeed::Read(const char* name, std::uint32_t fallback)
{
    std::uint32_t value = fallback;
    // The fallback is set again because a failed read may have touched `value`.
    if (!m_settings.GetDWORD(name, value))
        value = fallback;
    return value;
}

bool CConnectionSpeed::SetConnectionType(int connectionType)
{
    // A type never stored reads as 1, so choosing 1 then counts as no change and writes nothing.
    if (Read(kConnectionType, 1) == static_cast<std::uint32_t>(connectionType))
        return false;
    const unsigned most = MaxSlots(connectionType);
    // Slots are only ever lowered here: going to a type with a maximum of 2, a stored 8 becomes 2,
    // but a stored 1 is not raised.
    if (Read(kTotalSlots, 1) > most)
        m_settings.SetDWORD(kTotalSlots, most, true);
    m_settings.SetDWORD(kConnectionType, static_cast<std::uint32_t>(connectionType), true);
    return true;
}

bool CConnectionSpeed::StoreTotalSlots(std::uint32_t totalSlots)
{
    if (Read(kTotalSlots, 1) == totalSlots)
        return false;
    m_settings.SetDWORD(kTotalSlots, totalSlots, true);
    return true;
}

bool CConnectionSpeed::Save(int connectionType, std::uint32_t totalSlots)
{
    // Read before SetConnectionType, which may itself lower the count; read later, that change
    // would go unnoticed and the contacts would not be told.
    const std::uint32_t slotsBefore = Read(kTotalSlots, 1);
    bool changed = SetConnectionType(connectionType);
    // The call stands left of the || so that it runs even when the type has already changed. With
    // 8 slots stored and asked for, and a new type that allows 2, SetConnectionType has stored 2
    // already, this call finds nothing to do, and `changed` stays true.
    changed = StoreTotalSlots(SlotSelection(totalSlots, MaxSlots(connectionType))) || changed;
    if (changed) {
        // The setting stands even when the mark fails; the transcoder then
        // starts over on what the database holds.
        (void)MarkAllMediaForTranscode(1);
        (void)MediaTranscodeMgr::GetInstance()->RestartTranscoding();
    }
    if (Read(kTotalSlots, 1) != slotsBefore)
        NotifyContactsSlotCount();
    return changed;
}

int CConnectionSpeed::MarkAllMediaForTranscode(int decodeState)
{
    CAlbumManager* const manager = GetLocalAlbumManager();
    std::vector<CLiveAlbumObject*> albums;
    if (manager)
        manager->GetAlbums(albums);
    std::vector<std::string> albumGuids;
    for (CLiveAlbumObject* album : albums) {
        // The key is copied before the release, as the album may not outlive it.
        albumGuids.emplace_back(album->GetKey().c_str());
        album->Release();
    }
    // One time for rows and live records, so that both show the same stamp.
    const std::string now = GetUtcTimestampNow();
    // One command: the files marked and the albums stamped in one state.
    const std::optional<std::optional<std::vector<std::string>>> result =
        DB_Call([decodeState, &albumGuids, &now](CLiveDB& database) {
            return MarkAndStamp(database, decodeState, albumGuids, now);
        });
    // The outer optional is empty when the command did not run, the inner one when MarkAndStamp
    // gave up. Without a manager the list of GUIDs is empty, so the loop below never touches the
    // null pointer.
    if (!result || !*result)
        return 0;
    for (const std::string& guid : **result) {
        // Looked up again, since the references were released above and the album may have gone
        // meanwhile.
        CLiveAlbumObject* const album = manager->FindAlbum(guid);
        if (!album)
            continue;
        if (CT_AlbumInfo* const record = album->GetTableRecord())
            record->AlbumLastUpdateDate.SetValue(now);
        album->Release();
        if (CBaseCollection* const collection = manager->GetCollection())
            (void)collection->NotifyChanged(guid.c_str());
    }
    CAlbumManager::NotifyContactsIfOnline();
    if (m_paneFiles) {
        std::vector<CLiveObject*> shown;
        m_paneFiles->GetObjects(shown);
        for (CLiveObject* object : shown) {
            auto* const file = dynamic_cast<CLiveFileObject*>(object);
            CT_FileInfo* const record = file ? file->GetFileRecord() : nullptr;
            // Only the records whose rows the command marked.
            if (record && IsLocalMedia(*record)) {
                record->DecodeState.SetValue(decodeState);
                (void)m_paneFiles->NotifyChanged(object->GetKey().c_str());
            }
            // Released for every object, also for those that are no files or were not marked.
            object->Release();
        }
    }
    return 1;
}
