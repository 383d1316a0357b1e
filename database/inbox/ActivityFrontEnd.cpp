/*
 * Lets callers run the activity commands and wait for them: a command is built on the stack,
 * handed to RunDbCommandNow, and the outcome reduced to 1 or 0. That answer tells whether the
 * command ran, not what its Execute returned, so a fetch that found nothing and one that failed
 * inside the database look alike here. The clearing functions need no command class of their own;
 * they describe the rows to delete by column and value and use the general delete commands.
 */
#include "database/inbox/ActivityFrontEnd.h"

#include "database/inbox/ActivityAggregates.h"
#include "database/inbox/ActivityCmds.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/LiveDB.h"
#include "database/dispatch/RecordCmds.h"
#include "database/tables/Tables.h"

int DB_SetAction(const std::string& type, const std::string& date, const std::string& clientGuid,
                 const std::string& contentGuid, const std::string& action, const std::string& clientName,
                 const std::string& clientAlias, const std::string& contentName, const std::string& contentDesc,
                 int wasPrivate, int wasAdult, const std::string& contentType, std::int64_t fileSize,
                 std::int64_t runningTime, int resX, int resY, std::int64_t bitrate)
{
    CSetActionCmd command(type, date, clientGuid, contentGuid, action, clientName, clientAlias, contentName,
                          contentDesc, wasPrivate, wasAdult, contentType, fileSize, runningTime, resX, resY,
                          bitrate);
    return RunDbCommandNow(command) ? 1 : 0;
}

int DB_FetchViewedAlbums(CCacheStringToPtr* albums)
{
    // Refused here because the command's own null test comes too late: its 0 would stay inside
    // Execute and the caller would still get 1.
    if (!albums)
        return 0;
    CFetchViewedAlbumsCmd command(albums);
    return RunDbCommandNow(command) ? 1 : 0;
}

int DB_FetchAlbumViewers(const std::string& albumGuid, CCacheStringToPtr* viewers)
{
    if (!viewers)
        return 0;
    CFetchAlbumViewersCmd command(albumGuid, viewers);
    return RunDbCommandNow(command) ? 1 : 0;
}

int DB_FetchViewedImages(CCacheStringToPtr* pictures)
{
    if (!pictures)
        return 0;
    CFetchViewedImagesCmd command(pictures);
    return RunDbCommandNow(command) ? 1 : 0;
}

int DB_FetchImageViewers(const std::string& fileGuid, CCacheStringToPtr* viewers)
{
    if (!viewers)
        return 0;
    CFetchImageViewersCmd command(fileGuid, viewers);
    return RunDbCommandNow(command) ? 1 : 0;
}

int DB_ClearAlbumViewHistory()
{
    // A blank record that only names the table and its columns. The command is given pointers into
    // it, so it has to outlive the run.
    const CT_Activity activity;
    // A row must match in both columns to go: Type album and Action view.
    CSimpleDelete2Cmd command(&activity, &activity.Type, &activity.Action, kActivityTypeAlbum,
                              kActivityActionView);
    return RunDbCommandNow(command) ? 1 : 0;
}

int DB_ClearImageActivity()
{
    const CT_Activity activity;
    // Type is the only condition, so the Action of a picture row plays no part.
    return DB_DeleteRecords(&activity, &activity.Type, kActivityTypeFile);
}
