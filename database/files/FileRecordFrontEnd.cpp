/*
 * Runs the album link commands and a lookup of a file's GUID for callers outside the database
 * thread. The commands are built on the stack with pointers to locals or to the caller's objects,
 * which works because RunDbCommandNow returns only after the command is done with them.
 */
#include "database/files/FileRecordFrontEnd.h"

#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/files/FileRecordCmds.h"
#include "database/tables/LiveDB.h"
#include "database/files/LocalPathFrontEnd.h"
#include "database/dispatch/RecordCmds.h"
#include "database/tables/Tables.h"


bool DB_FetchAlbumsWithFile(const std::string& fileGuid, CGuidCache* albums)
{
    if (!albums)
        return false;
    CFetchAlbumsWithFileCmd command(fileGuid, albums);
    return RunDbCommandNow(command);
}

bool DB_RemoveFileFromAlbum(const std::string& fileGuid, const std::string& albumGuid)
{
    if (fileGuid.empty() || albumGuid.empty())
        return false;
    const CT_AlbumToFiles link;
    // Columns and values pair up in order: AlbumGUID with albumGuid, then FileGUID with fileGuid.
    CSimpleDelete2Cmd command(&link, &link.AlbumGUID, &link.FileGUID, albumGuid, fileGuid);
    return RunDbCommandNow(command);
}

bool DB_FindFileGuid(const std::string& pathGuid, const std::string& fileName, std::string& fileGuid)
{
    // Create is 0, so an unknown file gives an empty GUID.
    return DB_GetFileGuid(pathGuid, fileName, fileGuid, 0) && !fileGuid.empty();
}
