/*
 * Turns each album request into a command object and hands its ownership to DB_PostCommand. The
 * command copies the strings but keeps the raw record, list and collection pointers.
 */
#include "database/albums/AlbumFrontEnd.h"

#include "database/albums/AlbumCmds.h"
#include "database/dispatch/DBFrontEnd.h"

#include <memory>

bool DB_AddAlbumInfo(const CT_AlbumInfo* record, const std::string& parentGuid)
{
    return record && DB_PostCommand(std::make_unique<CAddAlbumInfoCmd>(record, parentGuid));
}

bool DB_FetchAlbums(const std::string& userGuid, const std::string& machineGuid, CBaseCollection* collection)
{
    // Empty GUIDs are not refused here: the command is still posted, and its Execute then answers
    // 0 and adds nothing.
    return collection && DB_PostCommand(std::make_unique<CFetchAlbumsCmd>(userGuid, machineGuid, collection));
}

bool DB_FetchRootAlbumGuids(const std::string& userGuid, const std::string& machineGuid,
                            std::vector<std::string>* guids)
{
    return guids && DB_PostCommand(std::make_unique<CFetchRootAlbumsCmd>(userGuid, machineGuid, guids));
}

bool DB_GetAlbumInfoFromAlbumGuid(const std::string& albumGuid, CT_AlbumInfo* record)
{
    // Refusing the empty GUID here lets the caller see it, since the result of a posted command is
    // not what this function returns.
    return !albumGuid.empty() && record &&
           DB_PostCommand(std::make_unique<CGetAlbumInfoFromAlbumGuidCmd>(albumGuid, record));
}

bool DB_UpdateAlbumInfo(const CT_AlbumInfo* record)
{
    return record && DB_PostCommand(std::make_unique<CUpdateAlbumInfoCmd>(record));
}

bool DB_GetNamedAlbumInfo(const std::string& albumName, CT_AlbumInfo* record)
{
    return record && DB_PostCommand(std::make_unique<CGetNamedAlbumInfoCmd>(albumName, record));
}
