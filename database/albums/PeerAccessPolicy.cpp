/*
 * Decides what one contact may see, fetch or chat about. Album and file questions are turned into
 * a PeerAccess read by the database query, and its rule gives the answer; chat is decided from the
 * contact's record, the block list and two user settings. The only state is the settings pointer,
 * shared through the single policy object.
 */
#include "database/albums/PeerAccessPolicy.h"

#include "core/live/BaseCollection.h"
#include "core/settings/LiveOption.h"
#include "database/albums/PeerAccessQuery.h"
#include "database/people/ContactRelations.h"
#include "database/people/BlockedContacts.h"
#include "database/tables/AlbumFlags.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"

namespace {

// The contact's id as the access query takes it: empty for no contact.
std::string SenderGuid(const CT_ContactBaseInfo* contact)
{
    // An empty id matches no permission row, so a request without a contact can still reach files
    // in public albums but nothing private.
    return contact ? contact->UserGUID.GetValue() : std::string();
}

// The file's facts in one command; none for a file in no album, an unknown
// file or a database that cannot answer.
PeerAccess FileAccess(const CT_ContactBaseInfo* contact, const CT_FileInfo* file)
{
    const std::string guid = file ? file->FileGUID.GetValue() : std::string();
    if (guid.empty())
        return {};
    const auto files = DB_ReadFilesForPeer({guid}, SenderGuid(contact));
    return files && !files->empty() ? files->front().access : PeerAccess{};
}

} // namespace

bool PeerAccessPolicy::CanSeeAlbum(const CT_ContactBaseInfo* contact, const CT_AlbumInfo* album,
                                   PeerAccessLevel level) const
{
    if (IsPublicAlbum(album))
        return true;
    if (!IsPrivateAlbum(album) || level != 0 || !contact)
        return false;
    // The grant is read from the stored rows; without the file list, this read refreshes and
    // purges nothing.
    const auto read = DB_ReadAlbumForPeer(album->AlbumGUID.GetValue(), SenderGuid(contact), false);
    return read && read->record && read->access.CanAccess(level);
}

bool PeerAccessPolicy::CanChat(const std::string& userGuid, PeerAccessLevel level) const
{
    // Only a failed signature is refused outright; levels 0 and 2 are treated alike from here on.
    if (level == 3)
        return false;
    CLiveObjectPtr<CLiveObject> object;
    object.Attach(FindContactObject(userGuid.c_str()));
    const auto* contact = dynamic_cast<CLiveContactObject*>(object.get());
    const CT_ContactBaseInfo* record = contact ? contact->GetTableRecord() : nullptr;

    // Without a settings store these defaults admit everyone who is not blocked, even a user with
    // no contact record.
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
    // Value 1 asks for a known contact; a higher value refuses everybody.
    if (availability != 1 || !record)
        return false;
    return IsConfirmedContact(*record, false) || IsMeToThemType0002(*record);
}

bool PeerAccessPolicy::CanAccessFile(const CT_ContactBaseInfo* contact, const CT_FileInfo* file,
                                     PeerAccessLevel level) const
{
    return FileAccess(contact, file).CanAccess(level);
}

bool PeerAccessPolicy::CanDownloadFile(const CT_ContactBaseInfo* contact, const CT_FileInfo* file,
                                       PeerAccessLevel level) const
{
    // Take a file in a public album without downloads and in a granted private one with them:
    // level 0 may download it, level 2 may only access it.
    return FileAccess(contact, file).CanDownload(level);
}

PeerAccessPolicy& GetPeerAccessPolicy()
{
    static PeerAccessPolicy policy;
    return policy;
}
