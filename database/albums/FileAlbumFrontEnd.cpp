/*
 * Runs the FileInfo read as an immediate command, refusing a null record before the dispatcher is
 * involved.
 */
#include "database/albums/FileAlbumFrontEnd.h"

#include "database/albums/FileAlbumCmds.h"
#include "database/dispatch/DBDispatch.h"

bool DB_GetFileInfo(const std::string& fileGuid, CT_FileInfo* record)
{
    if (!record)
        return false;
    CGetFileInfoCmd command(fileGuid, record);
    return RunDbCommandNow(command);
}
