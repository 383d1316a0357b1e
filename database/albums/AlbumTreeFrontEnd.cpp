/*
 * Gives callers the album tree and permission work as plain functions: the two fetches wrap a
 * command on the stack, the delete goes through the shared record delete.
 */
#include "database/albums/AlbumTreeFrontEnd.h"

#include "database/albums/AlbumTreeCmds.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/LiveDB.h"
#include "database/tables/Tables.h"

int DB_FetchAParentChildGuids(const std::string& parentGuid, CFStringList* guids)
{
    CFetchAllChildGuidsCmd command(parentGuid, guids);
    return RunDbCommandNow(command) ? 1 : 0;
}

int DB_DeleteAPermitsOfAlbum(const std::string& albumGuid)
{
    // The empty record only names the table and the key column to match.
    const CT_APermit record;
    return DB_DeleteRecords(&record, &record.AlbumGUID, albumGuid);
}

int DB_FetchAPermitsOfAlbum(const std::string& albumGuid, CMapStringToPtr* permits)
{
    CFetchAlbumPermissionsCmd command(albumGuid, permits);
    return RunDbCommandNow(command) ? 1 : 0;
}
