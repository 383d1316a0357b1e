/*
 * Loads, edits and stores one album for the add and edit dialog. Load layers defaults, the edited
 * album's own values and the sharing of the deciding album, each step overwriting what the one
 * before it set. Commit saves the defaults and calls Store, which creates or updates the album.
 * Both ways write the row and the file links under one savepoint, and only after that succeeds
 * touch the live object, the access list and the windows. The parent and edited GUIDs steer each
 * of these steps and so must be set before Load.
 */
#include "ui/albums/AlbumEditSession.h"

#include "app/services/StringResource.h"
#include "core/live/BaseCollection.h"
#include "core/live/LiveObject.h"
#include "core/settings/ClientIdentity.h"
#include "core/settings/LiveOption.h"
#include "core/settings/Prompt.h"
#include "core/settings/Prompter.h"
#include "core/text/Guid.h"
#include "core/text/StringIds.h"
#include "core/text/TextFormat.h"
#include "database/albums/AlbumCmds.h"
#include "database/albums/AlbumContents.h"
#include "database/albums/AlbumManager.h"
#include "database/albums/AlbumTree.h"
#include "database/albums/FileAlbumCmds.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/dispatch/DbCall.h"
#include "database/dispatch/RecordCmds.h"
#include "database/sqlite/DBQuery.h"
#include "database/tables/AlbumFlags.h"
#include "database/tables/LiveDB.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "database/watched/WatchedFolderHost.h"
#include "imaging/LiveThumbObject.h"
#include "imaging/watermarks/WatermarkManager.h"
#include "ui/albums/AlbumAccess.h"
#include "ui/albums/AlbumFileTransfer.h"
#include "ui/albums/AlbumFunctions.h"
#include "ui/albums/AlbumPermits.h"
#include "ui/albums/OwnAlbum.h"

#include <functional>
#include <memory>
#include <optional>

namespace {

std::uint32_t Setting(CLiveOption& settings, const char* name, std::uint32_t fallback)
{
    // The fallback goes in first, so it stands when GetDWORD finds nothing to store.
    std::uint32_t value = fallback;
    (void)settings.GetDWORD(name, value);
    return value;
}

// Runs the writes on the database thread as all or nothing: a savepoint
// rolled back when one of them fails, whatever the batch around it does.
bool WriteAllOrNothing(const std::function<bool(CLiveDB&)>& writes)
{
    // The writes capture their caller's locals by reference, which holds because DB_Call hands
    // back the result before the caller goes on. A call that yields no value counts as a failed
    // write.
    const std::optional<bool> written = DB_Call([&writes](CLiveDB& database) {
        const std::unique_ptr<CDBQuery> query = database.NewQuery();
        if (!query || !query->Execute("SAVEPOINT album_edit"))
            return false;
        const bool ok = writes(database);
        // ROLLBACK TO undoes the writes but leaves the savepoint open, so RELEASE has to follow on
        // both paths; without it the savepoint would stay on the connection.
        if (!ok)
            (void)query->Execute("ROLLBACK TO album_edit");
        (void)query->Execute("RELEASE album_edit");
        return ok;
    });
    return written.value_or(false);
}

bool LinkFiles(CLiveDB& database, const std::string& albumGuid, const std::vector<std::string>& files)
{
    for (const std::string& file : files) {
        // The first link that fails ends the loop, and the false answer makes WriteAllOrNothing
        // take back the links already added.
        CAddFileToAlbumCmd link(albumGuid, file);
        if (link.Execute(database) == 0)
            return false;
    }
    return true;
}

void TellSaveFailed(const std::string& name)
{
    (void)AskPrompt(Prompt{IDS_ALBUM_NOT_SAVED, {name}, {}, PromptKind::Notice});
}

} // namespace

AlbumVisibility VisibilityOf(const CT_AlbumInfo& album)
{
    // Offline is tested first, so it wins should a record pass both tests; an album that passes
    // neither counts as public.
    return IsOfflineAlbum(&album)   ? AlbumVisibility::Offline
           : IsPrivateAlbum(&album) ? AlbumVisibility::Private
                                    : AlbumVisibility::Public;
}

CAlbumEditSession::CAlbumEditSession(CLiveOption& settings) : m_settings(settings) {}

unsigned CAlbumEditSession::TitleId() const
{
    if (IsEdit())
        return HasParent() ? IDS_EDIT_SUB_ALBUM_TITLE : IDS_EDIT_ALBUM_TITLE;
    return HasParent() ? IDS_ADD_SUB_ALBUM_TITLE : IDS_ADD_ALBUM_TITLE;
}

void CAlbumEditSession::Load()
{
    // The order matters: the defaults fill every choice the later steps may leave alone, and the
    // sharing step comes last so that it replaces the default visibility and adult flag. A new
    // top-level album has no deciding album and keeps the defaults.
    LoadDefaults();
    if (IsEdit())
        LoadEditedAlbum();
    LoadReferenceAlbumSharing();
}

void CAlbumEditSession::LoadDefaults()
{
    if (m_values.name.empty()) {
        // A name set before Load is kept for a new album. Otherwise the counter makes the
        // proposal: 0 gives the bare name, 2 gives the name followed by " (2)".
        const std::uint32_t counter = Setting(m_settings, "LastAlbumCounter", 0);
        std::string base = StringFromResource(HasParent() ? IDS_NEW_SUB_ALBUM_NAME : IDS_NEW_ALBUM_NAME);
        m_values.name = counter == 0 ? base : base + " (" + std::to_string(counter) + ")";
    }
    m_values.adult = Setting(m_settings, "DefaultImageRating", 0) != 0;
    // With nothing stored a new album starts private. The offline setting outranks the access
    // setting, so access 1 with offline 1 gives Offline.
    const bool isPrivate = Setting(m_settings, "PreferenceAccess", 1) != 0;
    const bool offline = Setting(m_settings, "PreferenceOffline", 0) != 0;
    m_values.visibility = offline ? AlbumVisibility::Offline
                                  : (isPrivate ? AlbumVisibility::Private : AlbumVisibility::Public);
}

void CAlbumEditSession::LoadEditedAlbum()
{
    std::vector<std::string> files;
    // When the read fails, the file list set so far stays as it is.
    if (DB_GetAlbumFileGuids(m_editedGuid, &files, true))
        m_files = std::move(files);
    const COwnAlbum album(m_editedGuid);
    if (const CT_AlbumInfo* record = album.record()) {
        // Visibility and the adult flag are not taken here, because for a sub-album they belong to
        // the top-level album.
        m_values.name = record->AlbumName.GetValue();
        m_values.description = record->AlbumDescription.GetValue();
        m_values.allowDownloads = record->AllowDownloads.IsSet();
    }
}

void CAlbumEditSession::LoadReferenceAlbumSharing()
{
    // With a parent the search starts at the parent, not at the edited album, so it works for a
    // sub-album that has no row yet. If no top-level album is found, the parent itself decides.
    // Example: for a new album below C, in the tree A, B, C, the sharing comes from A.
    std::string reference = m_editedGuid;
    if (HasParent()) {
        std::string top;
        reference = DB_GetTopLevelAlbumGuid(m_parentGuid, &top) != 0 && !top.empty() ? top : m_parentGuid;
    }
    if (reference.empty())
        return;
    CPrivateAccessSelection permits;
    if (LoadAlbumPermits(reference, permits))
        m_selection = std::move(permits);
    const COwnAlbum album(reference);
    if (const CT_AlbumInfo* record = album.record()) {
        m_values.visibility = VisibilityOf(*record);
        m_values.adult = IsAdultRatedAlbum(record);
    }
}

std::string CAlbumEditSession::ParentPath() const
{
    return HasParent() ? GetAlbumPath(m_parentGuid) : std::string();
}

void CAlbumEditSession::ReplaceSelection(const CPrivateAccessSelection& selection)
{
    // The old list is emptied first, so the result is a replacement and not a merge. For the same
    // reason the argument must not be this session's own Selection().
    m_selection = CPrivateAccessSelection();
    CopyPrivateAccessSelection(selection, m_selection);
}

std::string CAlbumEditSession::ContactsSummary() const
{
    // The list is kept while another visibility is chosen, but summarised as empty; switching back
    // to private shows it again.
    return AccessSummaryLine(m_values.visibility == AlbumVisibility::Private ? m_selection : CPrivateAccessSelection(),
                             false);
}

std::string CAlbumEditSession::GroupsSummary() const
{
    return AccessSummaryLine(m_values.visibility == AlbumVisibility::Private ? m_selection : CPrivateAccessSelection(),
                             true);
}

int CAlbumEditSession::RefreshFileThumbnails(CBaseCollection& collection) const
{
    const std::vector<std::string> files = UniqueFileGuids(m_files);
    // The rows in one read; a GUID without a row is left out of the view but
    // stays in the list that is linked.
    auto rows = DB_Call([&files](CLiveDB& database) {
        // The records are built on the database thread and handed back by ownership; the
        // collection itself is filled only after the call has returned.
        std::vector<std::unique_ptr<CT_FileInfo>> found;
        for (const std::string& file : files) {
            auto record = std::make_unique<CT_FileInfo>();
            CGetFileInfoCmd read(file, record.get());
            if (read.Execute(database) != 0 && !record->FileGUID.GetValue().empty())
                found.push_back(std::move(record));
        }
        return found;
    });
    // Notifications are off while the collection is emptied and refilled, so its listeners do not
    // follow each single step. If the read brought nothing back, the collection ends up empty and
    // the answer is 0.
    collection.SetNotify(false);
    collection.RemoveAll();
    int shown = 0;
    if (rows)
        for (std::unique_ptr<CT_FileInfo>& record : *rows)
            if (AddRecordObject<CLiveThumbObject>(collection, std::move(record)) >= 0)
                ++shown;
    collection.SetNotify(true);
    return shown;
}

void CAlbumEditSession::SaveDefaults()
{
    m_settings.SetDWORD("DefaultImageRating", m_values.adult ? 1 : 0, false);
    // Private is stored as 1 and 0, offline as 0 and 1, public as 0 and 0, so LoadDefaults reads
    // back the same choice.
    m_settings.SetDWORD("PreferenceAccess", m_values.visibility == AlbumVisibility::Private ? 1 : 0, false);
    m_settings.SetDWORD("PreferenceOffline", m_values.visibility == AlbumVisibility::Offline ? 1 : 0, false);
}

bool CAlbumEditSession::Commit()
{
    SaveDefaults();
    return Store();
}

bool CAlbumEditSession::Store()
{
    // Cleared before each attempt, so a GUID from an earlier store cannot outlast a failure or an
    // edit.
    m_newGuid.clear();
    const bool stored = IsEdit() ? UpdateExistingAlbum() : CreateNewAlbum();
    if (!stored)
        TellSaveFailed(m_values.name);
    return stored;
}

bool CAlbumEditSession::CreateNewAlbum()
{
    std::string machineGuid;
    std::string clientGuid;
    (void)GetMachineAndLocalClientGUID(machineGuid, clientGuid);
    // An album needs its owner's GUID; without one nothing has been written yet, and Store tells
    // the member.
    if (clientGuid.empty())
        return false;
    auto record = std::make_unique<CT_AlbumInfo>();
    record->AlbumUserGUID.SetValue(clientGuid);
    record->AlbumMachineGUID.SetValue(machineGuid);
    record->AlbumGUID.SetValue(CreateGuidString());
    // Public has no argument of its own: it is what remains when both are false.
    SetAlbumTypeFlag(record.get(), m_values.visibility == AlbumVisibility::Offline,
                     m_values.visibility == AlbumVisibility::Private);
    SetAlbumRatingFlag(record.get(), m_values.adult);
    record->AlbumName.SetValue(m_values.name);
    record->AlbumDescription.SetValue(m_values.description);
    record->AlbumAccessCount.SetValue(0);
    record->AlbumLastUpdateDate.SetValue(GetUtcTimestampNow());
    record->AlbumIsLocal.Set(true);
    record->AlbumReadStatusFlag.SetValue("0001");
    record->AlbumWatermarkGUIDLarge.SetValue(CWatermarkManager::kDefaultMarker);
    record->AlbumWatermarkGUIDMedium.SetValue(CWatermarkManager::kDefaultMarker);
    record->AlbumWatermarkGUIDSmall.SetValue(CWatermarkManager::kDefaultMarker);
    record->AllowDownloads.Set(m_values.allowDownloads);

    // Copied out now, because the record is moved into the collection further down and the GUID is
    // still needed after that.
    const std::string albumGuid = record->AlbumGUID.GetValue();
    const std::string parent = HasParent() ? m_parentGuid : std::string(kAlbumRootGuid);
    const std::vector<std::string> files = UniqueFileGuids(m_files);
    const CT_AlbumInfo* const row = record.get();
    // The album row with its parent link goes in before the file links; a failure in either undoes
    // both. The record is still owned here, so the raw pointer stays valid for the command.
    if (!WriteAllOrNothing([&](CLiveDB& database) {
            CAddAlbumInfoCmd add(row, parent);
            return add.Execute(database) != 0 && LinkFiles(database, albumGuid, files);
        }))
        return false;

    // The name proposed next counts this album only once it exists.
    m_settings.SetDWORD("LastAlbumCounter", Setting(m_settings, "LastAlbumCounter", 0) + 1, false);
    m_newGuid = albumGuid;
    // The collection takes over the record only once the row is stored, so no window shows an
    // album the database lacks. Without a collection the record is simply dropped and the stored
    // album stays.
    if (CBaseCollection* const own = GetLocalAlbumManager()->GetCollection())
        (void)AddRecordObject<CLiveAlbumObject>(*own, std::move(record));
    SaveAlbumAccess(albumGuid);
    CAlbumManager::NotifyAlbumsChanged(1);
    return true;
}

bool CAlbumEditSession::UpdateExistingAlbum()
{
    const COwnAlbum album(m_editedGuid);
    CT_AlbumInfo* const live = album.record();
    if (live == nullptr)
        return false;
    // The row is written from a copy, so that a failed write leaves the
    // album's object as the database still has it.
    CT_AlbumInfo edited;
    const std::vector<std::string> files = UniqueFileGuids(m_files);
    const bool offline = m_values.visibility == AlbumVisibility::Offline;
    const bool isPrivate = m_values.visibility == AlbumVisibility::Private;
    if (!WriteAllOrNothing([&](CLiveDB& database) {
            // Read afresh under the savepoint, so columns the dialog does not edit are written
            // back with their stored values and not with those of the live object.
            CGetAlbumInfoFromAlbumGuidCmd read(m_editedGuid, &edited);
            if (read.Execute(database) == 0 || edited.AlbumGUID.GetValue().empty())
                return false;
            SetAlbumRatingFlag(&edited, m_values.adult);
            SetAlbumTypeFlag(&edited, offline, isPrivate);
            edited.AlbumName.SetValue(m_values.name);
            edited.AlbumDescription.SetValue(m_values.description);
            edited.AllowDownloads.Set(m_values.allowDownloads);
            // The empty link record only names the table and the column to match. All old links go
            // and the current list is linked anew, which covers files added and removed alike; if
            // a later step fails, the rollback brings the old links back.
            const CT_AlbumToFiles link;
            CSimpleDeleteCmd unlink(&link, &link.AlbumGUID, m_editedGuid);
            CUpdateAlbumInfoCmd write(&edited);
            return unlink.Execute(database) != 0 && LinkFiles(database, m_editedGuid, files) &&
                   write.Execute(database) != 0;
        }))
        return false;
    // The same five values again, now on the live object, since the row was written from the copy.
    SetAlbumRatingFlag(live, m_values.adult);
    SetAlbumTypeFlag(live, offline, isPrivate);
    live->AlbumName.SetValue(m_values.name);
    live->AlbumDescription.SetValue(m_values.description);
    live->AllowDownloads.Set(m_values.allowDownloads);
    // Saved before UpdateAlbum, so the access list is already in place when the edit is announced.
    SaveAlbumAccess(m_editedGuid);
    (void)GetLocalAlbumManager()->UpdateAlbum(album.object(), kAlbumUpdateEdit);
    return true;
}

void CAlbumEditSession::SaveAlbumAccess(const std::string& albumGuid)
{
    // Told first, so that only the entries without a row yet hear of it.
    NotifyNewAlbumPermits(albumGuid, m_selection);
    (void)SaveAlbumPermits(albumGuid, m_selection);
}
