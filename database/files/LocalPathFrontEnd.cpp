/*
 * Wraps single path commands in blocking calls. The command writes into a local string that is
 * moved to the caller's out only after a successful run, so a call that could not run changes
 * nothing for the caller.
 */
#include "database/files/LocalPathFrontEnd.h"

#include "database/dispatch/DBDispatch.h"
#include "database/files/LocalPathCmds.h"

#include <utility>

bool DB_GetFileGuid(const std::string& pathGuid, const std::string& fileName, std::string& fileGuid, int create)
{
    std::string result;
    CGetFileGuidCmd command(pathGuid, fileName, &result, create);
    if (!RunDbCommandNow(command))
        return false;
    fileGuid = std::move(result);
    return true;
}

bool DB_GetFilenameFromGuid(const std::string& fileGuid, std::string& path)
{
    std::string result;
    CGetFilenameFromGuidCmd command(fileGuid, &result);
    if (!RunDbCommandNow(command))
        return false;
    path = std::move(result);
    return !path.empty();
}

bool DB_GetPathnameFromGuid(const std::string& pathGuid, std::string& pathName)
{
    std::string result;
    // The command leaves its out alone when it finds no name. As result starts empty, the caller's
    // string ends up empty then, not with its old content.
    CGetPathnameFromGuidCmd command(pathGuid, &result);
    if (!RunDbCommandNow(command))
        return false;
    pathName = std::move(result);
    return !pathName.empty();
}

bool DB_GetPathGuid(const std::string& pathName, std::string& pathGuid)
{
    std::string result;
    CGetPathGuidCmd command(pathName, &result);
    if (!RunDbCommandNow(command))
        return false;
    pathGuid = std::move(result);
    return true;
}
