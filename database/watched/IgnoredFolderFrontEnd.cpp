#include "database/watched/IgnoredFolderFrontEnd.h"

#include "database/dispatch/DBDispatch.h"
#include "database/watched/IgnoredFolderCmds.h"

bool DB_GetAllIgnored(CGuidCache* folders)
{
    CDBGetAllIgnoredCmd command(folders);
    return RunDbCommandNow(command);
}

bool DB_AddOneIgnored(const std::string& folderGuid)
{
    CAddOneIgnoredCmd command(folderGuid);
    return RunDbCommandNow(command);
}
