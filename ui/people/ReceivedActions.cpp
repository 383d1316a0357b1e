/*
 * Turns what contacts report into records in the user's database and news for the windows. Views
 * and downloads are recorded as activity and then announced through FireHistoryUpdate. Album
 * changes and contact requests go through AddActionInboxItem, which fills one inbox row and passes
 * it on with the signal function of its kind; blocked senders are dropped before that.
 */
#include "ui/people/ReceivedActions.h"

#include "app/services/InboxEvents.h"
#include "core/text/Guid.h"
#include "core/text/TextFormat.h"
#include "database/dispatch/DbCall.h"
#include "database/dispatch/GenericCmds.h"
#include "database/people/BlockedContacts.h"
#include "database/people/PeopleFunctions.h"
#include "database/tables/Tables.h"
#include "ui/people/InboxArrival.h"


namespace {

// The album's name as the user's database knows it; empty when unknown.
std::string OwnAlbumName(const std::string& albumGuid)
{
    return DB_Call([&albumGuid](CLiveDB& database) {
               CT_AlbumInfo album;
               CSimpleSelectCmd read(&album, &album.AlbumGUID, albumGuid);
               // The GUID is compared exactly after the read, so a row with another GUID gives an
               // empty name, as do an empty GUID and a failed command.
               if (albumGuid.empty() || read.Execute(database) == 0 || album.AlbumGUID.GetValue() != albumGuid)
                   return std::string();
               return album.AlbumName.GetValue();
           }).value_or(std::string());
}

void AddActionInboxItem(const char* type, const char* contentType, const std::string& sender,
                        const std::string& albumGuid, const std::string& albumName, const std::string& userName,
                        const std::string& alias, bool (*signal)())
{
    CT_InBox item;
    // Has to come first, so that nothing it sets can replace the fields filled in below.
    InitInboxItem(item);
    item.UniGuid.SetValue(CreateGuidString());
    item.TypeFlag.SetValue(type);
    SetColumnText(item.SenderClientGUID, sender);
    SetColumnText(item.SenderUserName, userName);
    SetColumnText(item.SenderAlias, alias);
    SetColumnText(item.SenderContentGUID, albumGuid);
    SetColumnText(item.SenderContentName, albumName);
    item.SenderContentType.SetValue(contentType);
    item.SenderContentRating.SetValue("0000");
    (void)AnnounceInboxItem(item, std::string(), signal);
}

} // namespace

void RecordReceivedImageAction(const std::string& sender, const std::string& fileGuid, const std::string& action,
                               const std::string& userName, const std::string& alias)
{
    (void)DB_RecordFileActivity(sender, fileGuid, GetUtcTimestampNow(), action, userName, alias);
    // Fired after the activity call has returned, whatever its result; false stands for a file,
    // true for an album.
    FireHistoryUpdate(false, fileGuid, sender);
}

void RecordReceivedAlbumAction(const std::string& sender, const std::string& albumGuid, const std::string& action,
                               const std::string& userName, const std::string& alias)
{
    (void)DB_RecordAlbumActivity(sender, albumGuid, GetUtcTimestampNow(), action, userName, alias);
    FireHistoryUpdate(true, albumGuid, sender);
}

void AddAlbumActionInboxItem(const std::string& action, const std::string& sender, const std::string& albumGuid,
                             const std::string& userName, const std::string& alias)
{
    // Other actions leave here, so the choice below has only two codes to tell apart: "0003" gives
    // "1505", and what remains is "0004" and gives "1506".
    if (action != "0003" && action != "0004")
        return;
    if (DB_IsBlockedContactCached(sender) != 0)
        return;
    AddActionInboxItem(action == "0003" ? "1505" : "1506", "ALBU", sender, albumGuid, OwnAlbumName(albumGuid),
                       userName, alias, &InboxSignalAlbumEnabled);
}

void AddContactActionInboxItem(const std::string& sender, const std::string& userName, const std::string& alias)
{
    if (DB_IsBlockedContactCached(sender) != 0)
        return;
    // A contact request concerns no album, so the album's GUID and name are passed empty.
    AddActionInboxItem("1501", "CONT", sender, std::string(), std::string(), userName, alias,
                       &InboxSignalContactEnabled);
}
