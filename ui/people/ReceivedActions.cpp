#include "ui/people/ReceivedActions.h"

#include "app/services/InboxEvents.h"
#include "core/text/Guid.h"
#include "core/text/TextFormat.h"
#include "database/dispatch/DbCall.h"
#include "database/dispatch/GenericCmds.h"
#include "database/inbox/ActivityCmds.h"
#include "database/inbox/ActivityFrontEnd.h"
#include "database/people/BlockedContacts.h"
#include "database/tables/AlbumFlags.h"
#include "database/tables/Tables.h"
#include "ui/people/InboxArrival.h"

#include <memory>

namespace {

// The album's name as the user's database knows it; empty when unknown.
std::string OwnAlbumName(const std::string& albumGuid)
{
    return DB_Call([&albumGuid] {
               CT_AlbumInfo album;
               CSimpleSelectCmd read(&album, &album.AlbumGUID, albumGuid);
               if (albumGuid.empty() || read.Execute() == 0 || album.AlbumGUID.GetValue() != albumGuid)
                   return std::string();
               return album.AlbumName.GetValue();
           }).value_or(std::string());
}

void AddActionInboxItem(const char* type, const char* contentType, const std::string& sender,
                        const std::string& albumGuid, const std::string& albumName, const std::string& userName,
                        const std::string& alias, bool (*signal)())
{
    CT_InBox item;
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
    const std::string now = GetUtcTimestampNow();
    (void)DB_Call([&] {
        CT_FileInfo file;
        CSimpleSelectCmd read(&file, &file.FileGUID, fileGuid);
        if (fileGuid.empty() || read.Execute() == 0 || file.FileGUID.GetValue() != fileGuid)
            return false;
        CSetActionCmd write("0001", now, sender, fileGuid, action, userName, alias, file.Name.GetValue(),
                            file.Description.GetValue(), 0, 0, file.ContentTypeFlag.GetValue(),
                            file.Size.GetValue(), file.MediaDuration.GetValue(), file.ResX.GetValue(),
                            file.ResY.GetValue(), file.MediaBitrate.GetValue());
        return write.Execute() != 0;
    });
    FireHistoryUpdate(false, fileGuid, sender);
}

void RecordReceivedAlbumAction(const std::string& sender, const std::string& albumGuid, const std::string& action,
                               const std::string& userName, const std::string& alias)
{
    const std::string now = GetUtcTimestampNow();
    auto album = std::make_unique<CT_AlbumInfo>();
    // Read first: the rating that counts is the top-level album's, which
    // takes commands of its own.
    const bool known = DB_Call([&albumGuid, &album] {
                           CSimpleSelectCmd read(album.get(), &album->AlbumGUID, albumGuid);
                           return !albumGuid.empty() && read.Execute() != 0 &&
                                  album->AlbumGUID.GetValue() == albumGuid;
                       }).value_or(false);
    if (known) {
        (void)DB_SetAction("0009", now, sender, albumGuid, action, userName, alias, album->AlbumName.GetValue(),
                           album->AlbumDescription.GetValue(), IsPrivateAlbum(album.get()) ? 1 : 0,
                           IsAdultRatedAlbum(album.get()) ? 1 : 0, std::string(), 0, 0, 0, 0, 0);
    }
    FireHistoryUpdate(true, albumGuid, sender);
}

void AddAlbumActionInboxItem(const std::string& action, const std::string& sender, const std::string& albumGuid,
                             const std::string& userName, const std::string& alias)
{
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
    AddActionInboxItem("1501", "CONT", sender, std::string(), std::string(), userName, alias,
                       &InboxSignalContactEnabled);
}
