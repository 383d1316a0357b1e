/*
 * Builds the people functions from generic record commands, run at once on the database. Two kinds
 * of answer are mixed: RunDbCommandNowResult passes on the command's own result, while
 * RunDbCommandNow only tells that it ran. A select that finds no row still counts as run and
 * leaves its record as it was, so functions that must know whether a row exists start from a fresh
 * record and compare its key afterwards. The activity functions first read the item's row and then
 * copy its details into a history row.
 */
#include "database/people/PeopleFunctions.h"

#include "core/text/Guid.h"
#include "database/inbox/ActivityAggregates.h"
#include "database/inbox/ActivityCmds.h"
#include "database/inbox/ActivityFrontEnd.h"
#include "database/albums/AlbumContents.h"
#include "database/tables/AlbumFlags.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/dispatch/DbCall.h"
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
    // An empty key is refused early because a fresh record's key is empty too and would pass the
    // comparison below without a row.
    if (!out || key.empty())
        return 0;
    Record fresh;
    Command command(key, &fresh);
    // Both tests are needed: the first catches a command that did not run, the second one that ran
    // and found nothing.
    if (!RunDbCommandNow(command) || (fresh.*keyColumn).GetValue() != key)
        return 0;
    return fresh.CopyTo(*out) ? 1 : 0;
}

} // namespace

int DB_AddGroup(const std::string& name, const std::string& description, CT_DistributionGroupList* group)
{
    if (!group)
        return 0;
    // The record is filled before the insert because CSimpleAddCmd gets only the pointer and takes
    // the values from it.
    group->GroupGUID.SetValue(CreateGuidString());
    group->GroupName.SetValue(name);
    group->GroupDescription.SetValue(description);
    CSimpleAddCmd command(group);
    // The insert's own result is wanted here, not merely the news that it ran.
    return RunDbCommandNowResult(command);
}

int DB_IsContactInGroup(const std::string& groupGuid, const std::string& userGuid)
{
    if (groupGuid.empty() || !IsValidGuidString(userGuid))
        return 0;
    CT_GroupToContainedContacts row;
    CSimpleSelect2Cmd command(&row, &row.GroupGUID, groupGuid, &row.UserGUID, userGuid);
    // The row starts blank, so both keys can match only if the select filled them.
    return RunDbCommandNow(command) && row.GroupGUID.GetValue() == groupGuid &&
                   row.UserGUID.GetValue() == userGuid
               ? 1
               : 0;
}

int DB_AddEmail(const std::string& name, const std::string& address, std::string& guid)
{
    // Replaces whatever the caller's string held, before it is known whether the insert works;
    // callers must go by the answer, not by a filled guid.
    guid = CreateGuidString();
    CT_Email row;
    row.Guid.SetValue(guid);
    row.Name.SetValue(name);
    row.Address.SetValue(address);
    CSimpleAddCmd command(&row);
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
    // A blank record that only names the table and the key column for the delete.
    const CT_Email row;
    return DB_DeleteRecords(&row, &row.Guid, guid);
}

int DB_GetBatchInvite(const std::string& batchGuid, CT_InviteBatch* batch)
{
    return LookUp<CT_InviteBatch, CGetBatchInviteCmd>(batchGuid, &CT_InviteBatch::BatchGUID, batch);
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
    // With no file there is nothing to record, which counts as success, like a file without a row
    // below.
    if (fileGuid.empty())
        return 1;
    // The file's row and the history row in one command.
    const auto written = DB_Call([&](CLiveDB& database) -> int {
        // Capturing by reference is fine because DB_Call hands back the lambda's result, so the
        // arguments outlive its run. Reading and writing in one call also keeps the file's details
        // and the history row together.
        CT_FileInfo file;
        CSimpleSelectCmd read(&file, &file.FileGUID, fileGuid);
        // Zero means that the read itself failed, which is an error, unlike a missing row.
        if (read.Execute(database) == 0)
            return 0;
        // The read leaves a fresh record as it was when the file has no row.
        if (file.FileGUID.GetValue() != fileGuid)
            return 1;
        // The arguments go by position: the two zeros stand where DB_RecordAlbumActivity passes
        // its private and adult marks, and the file's type, size, duration, resolution and bitrate
        // follow.
        CSetActionCmd write(kActivityTypeFile, date, clientGuid, fileGuid, action, clientName, clientAlias,
                            file.Name.GetValue(), file.Description.GetValue(), 0, 0,
                            file.ContentTypeFlag.GetValue(), file.Size.GetValue(),
                            static_cast<std::int64_t>(file.MediaDuration.GetValue()), file.ResX.GetValue(),
                            file.ResY.GetValue(), static_cast<std::int64_t>(file.MediaBitrate.GetValue()));
        return write.Execute(database) != 0 ? 1 : 0;
    });
    // The result is empty when the lambda never ran, and that becomes 0.
    return written.value_or(0);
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
    // Unlike the file case, the read above and this write are separate calls, so other database
    // work may come between them. The empty text and the zeros fill the places of the media
    // details, which an album does not have.
    return DB_SetAction(kActivityTypeAlbum, date, clientGuid, albumGuid, action, clientName, clientAlias,
                        album.AlbumName.GetValue(), album.AlbumDescription.GetValue(),
                        IsPrivateAlbum(&album) ? 1 : 0, IsAdultRatedAlbum(&album) ? 1 : 0, "", 0, 0, 0, 0, 0);
}

int DB_DeleteWatermark(const std::string& watermarkGuid)
{
    const CT_Watermark row;
    return DB_DeleteRecords(&row, &row.WatermarkGUID, watermarkGuid);
}

int DB_GetEditor(const std::string& editorGuid, CT_Editor* editor)
{
    if (!editor)
        return 0;
    // Reads straight into the caller's record without the key test of LookUp, so 1 does not prove
    // that the editor exists. A caller who needs to know can pass a blank record and compare its
    // EditorGUID with the key afterwards.
    CSimpleSelectCmd command(editor, &editor->EditorGUID, editorGuid);
    return RunDbCommandNow(command) ? 1 : 0;
}

