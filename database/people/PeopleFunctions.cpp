#include "database/people/PeopleFunctions.h"

#include "core/text/Guid.h"
#include "database/inbox/ActivityAggregates.h"
#include "database/inbox/ActivityFrontEnd.h"
#include "database/albums/AlbumContents.h"
#include "database/tables/AlbumFlags.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/dispatch/GenericCmds.h"
#include "database/inbox/InboxCmds.h"
#include "database/inbox/InvitationCmds.h"
#include "database/tables/LiveDB.h"
#include "database/dispatch/RecordCmds.h"
#include "database/tables/Tables.h"

#include <cstdint>

namespace {

// A lookup reads into a fresh record of its own and hands the row over only
// when the key column shows it was found: a caller's record that already
// held the key would pass the key test without any row.
template <class Record, class Command>
int LookUp(const std::string& key, CGUIDField Record::*keyColumn, Record* out)
{
    if (!out || key.empty())
        return 0;
    Record fresh;
    Command command(key, &fresh);
    if (!RunDbCommandNow(command) || (fresh.*keyColumn).GetValue() != key)
        return 0;
    return fresh.CopyTo(*out) ? 1 : 0;
}

int CountActivity(const CT_Activity* content, const CT_Activity* viewer, const char* action)
{
    if (!content)
        return 0;
    const CT_Activity table;
    if (!viewer)
        return DB_CountDBMatches3(&table, &table.ContentGuid, &table.Type, &table.Action,
                                  content->ContentGuid.GetValue(), kActivityTypeFile, action);
    return DB_CountDBMatches4(&table, &table.ContentGuid, &table.ClientGuid, &table.Type, &table.Action,
                              content->ContentGuid.GetValue(), viewer->ClientGuid.GetValue(), kActivityTypeFile,
                              action);
}

} // namespace

int DB_AddGroup(const std::string& name, const std::string& description, CT_DistributionGroupList* group)
{
    if (!group)
        return 0;
    group->GroupGUID.SetValue(CreateGuidString());
    group->GroupName.SetValue(name);
    group->GroupDescription.SetValue(description);
    CSimpleAddCmd command(GetLiveDB(), group);
    return RunDbCommandNowResult(command);
}

int DB_IsContactInGroup(const std::string& groupGuid, const std::string& userGuid)
{
    if (groupGuid.empty() || !IsValidGuidString(userGuid))
        return 0;
    CT_GroupToContainedContacts row;
    CSimpleSelect2Cmd command(&row, &row.GroupGUID, groupGuid, &row.UserGUID, userGuid);
    return RunDbCommandNow(command) && row.GroupGUID.GetValue() == groupGuid &&
                   row.UserGUID.GetValue() == userGuid
               ? 1
               : 0;
}

int DB_AddEmail(const std::string& name, const std::string& address, std::string& guid)
{
    guid = CreateGuidString();
    CT_Email row;
    row.Guid.SetValue(guid);
    row.Name.SetValue(name);
    row.Address.SetValue(address);
    CSimpleAddCmd command(GetLiveDB(), &row);
    return RunDbCommandNowResult(command);
}

int DB_UpdateEmail(const std::string& name, const std::string& address, const std::string& guid)
{
    if (guid.empty())
        return 0;
    CT_Email row;
    row.Guid.SetValue(guid);
    row.Name.SetValue(name);
    row.Address.SetValue(address);
    CUpdateEmailCmd command(&row);
    return RunDbCommandNow(command) ? 1 : 0;
}

int DB_DeleteEmail(const std::string& guid)
{
    const CT_Email row;
    return DB_DeleteRecordsIn(GetLiveDB(), &row, &row.Guid, guid);
}

int DB_AddMessage(const std::string& sequence, const std::string& text)
{
    // A row without a sequence could never take its text.
    if (sequence.empty())
        return 0;
    CT_Msg row;
    row.Sequence.SetValue(sequence);
    CSimpleAddCmd insert(GetLiveDB(), &row);
    if (RunDbCommandNowResult(insert) != 1)
        return 0;
    // The text goes in as a blob of its own: when that fails the message was
    // not stored, whatever the insert achieved.
    CUpdateMsgCmd store(sequence, text);
    return RunDbCommandNowResult(store);
}

int DB_DeleteMessage(const std::string& sequence)
{
    const CT_Msg row;
    return DB_DeleteRecordsIn(GetLiveDB(), &row, &row.Sequence, sequence);
}

int DB_GetBatchInvite(const std::string& batchGuid, CT_InviteBatch* batch)
{
    return LookUp<CT_InviteBatch, CGetBatchInviteCmd>(batchGuid, &CT_InviteBatch::BatchGUID, batch);
}

int DB_GetInvite(const std::string& inviteGuid, CT_InviteRecord* invite)
{
    return LookUp<CT_InviteRecord, CGetInviteCmd>(inviteGuid, &CT_InviteRecord::InviteGUID, invite);
}

int DB_GetInboxItem(const std::string& uniGuid, CT_InBox* item)
{
    return LookUp<CT_InBox, CGetMatchingUniGuidCmd>(uniGuid, &CT_InBox::UniGuid, item);
}

int DB_RecordFileActivity(const std::string& clientGuid, const std::string& fileGuid, const std::string& date,
                          const std::string& action, const std::string& clientName,
                          const std::string& clientAlias)
{
    if (!IsValidGuidString(clientGuid))
        return 0;
    CT_FileInfo file;
    if (!DB_GetFileInfo(fileGuid, &file))
        return 0;
    // The read leaves a fresh record as it was when the file has no row.
    if (fileGuid.empty() || file.FileGUID.GetValue() != fileGuid)
        return 1;
    return DB_SetAction(kActivityTypeFile, date, clientGuid, fileGuid, action, clientName, clientAlias,
                        file.Name.GetValue(), file.Description.GetValue(), 0, 0, file.ContentTypeFlag.GetValue(),
                        file.Size.GetValue(), static_cast<std::int64_t>(file.MediaDuration.GetValue()),
                        file.ResX.GetValue(), file.ResY.GetValue(),
                        static_cast<std::int64_t>(file.MediaBitrate.GetValue()));
}

int DB_RecordAlbumActivity(const std::string& clientGuid, const std::string& albumGuid, const std::string& date,
                           const std::string& action, const std::string& clientName,
                           const std::string& clientAlias)
{
    if (!IsValidGuidString(clientGuid))
        return 0;
    CT_AlbumInfo album;
    if (!DB_FindAlbumByGuid(albumGuid, &album))
        return 1;
    return DB_SetAction(kActivityTypeAlbum, date, clientGuid, albumGuid, action, clientName, clientAlias,
                        album.AlbumName.GetValue(), album.AlbumDescription.GetValue(),
                        IsPrivateAlbum(&album) ? 1 : 0, IsAdultRatedAlbum(&album) ? 1 : 0, "", 0, 0, 0, 0, 0);
}

int DB_CountContentViews(const CT_Activity* content)
{
    return CountActivity(content, nullptr, kActivityActionView);
}

int DB_CountContentDownloads(const CT_Activity* content)
{
    return CountActivity(content, nullptr, kActivityActionDownload);
}

int DB_CountContentViewsBy(const CT_Activity* content, const CT_Activity* viewer)
{
    return viewer ? CountActivity(content, viewer, kActivityActionView) : 0;
}

int DB_CountContentDownloadsBy(const CT_Activity* content, const CT_Activity* viewer)
{
    return viewer ? CountActivity(content, viewer, kActivityActionDownload) : 0;
}

int DB_DeleteWatermark(const std::string& watermarkGuid)
{
    const CT_Watermark row;
    return DB_DeleteRecordsIn(GetLiveDB(), &row, &row.WatermarkGUID, watermarkGuid);
}

int DB_GetEditor(const std::string& editorGuid, CT_Editor* editor)
{
    if (!editor)
        return 0;
    CSimpleSelectCmd command(editor, &editor->EditorGUID, editorGuid);
    return RunDbCommandNow(command) ? 1 : 0;
}

int DB_DeleteEditor(const std::string& editorGuid)
{
    const CT_Editor row;
    return DB_DeleteRecordsIn(GetLiveDB(), &row, &row.EditorGUID, editorGuid);
}
