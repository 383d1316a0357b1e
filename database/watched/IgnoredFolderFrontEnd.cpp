/*
 * Gives callers the ignored-folder list as GUIDs or as paths. The GUID calls each run one command;
 * the path calls group several commands in one DB_Call and execute them directly on the database
 * it hands in. The table holds only GUIDs, so the translation to and from paths happens here.
 */
#include "database/watched/IgnoredFolderFrontEnd.h"

#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DbCall.h"
#include "database/dispatch/GenericCmds.h"
#include "database/files/LocalPathCmds.h"
#include "database/tables/GuidCache.h"
#include "database/tables/Tables.h"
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

std::vector<std::string> DB_GetIgnoredFolderPaths()
{
    return DB_Call([](CLiveDB& database) {
               std::vector<std::string> paths;
               CGuidCache ignored;
               CDBGetAllIgnoredCmd read(&ignored);
               // Init has to come before the read, which cannot enter anything in a map that was
               // never made.
               if (!ignored.Init() || read.Execute(database) == 0)
                   return paths;
               for (const std::string& pathGuid : ignored.GetKeys()) {
                   std::string folder;
                   CGetPathnameFromGuidCmd path(pathGuid, &folder);
                   if (path.Execute(database) == 0 || folder.empty())
                       continue;
                   // "/photos" becomes "/photos/", while "/photos/" stays as it is.
                   if (folder.back() != '/')
                       folder += '/';
                   paths.push_back(std::move(folder));
               }
               return paths;
           })
        .value_or(std::vector<std::string>{});
}

bool DB_ReplaceIgnoredFolders(const std::vector<std::string>& folders)
{
    return DB_Call([&folders](CLiveDB& database) {
               const CT_IgnoredLocaLFolderList table;
               CDeleteTableCmd clear(&table);
               if (clear.Execute(database) == 0)
                   return false;
               // Each folder is copied because the GUID lookup works on the string in place and
               // the caller's list is const.
               for (std::string folder : folders) {
                   if (folder.empty())
                       continue;
                   const std::string pathGuid = GetFolderPathGuidInPlace(database, folder);
                   if (pathGuid.empty())
                       return false;
                   CAddOneIgnoredCmd add(pathGuid);
                   // If two entries resolve to the same GUID, the second add finds the first one's
                   // row and answers 1.
                   if (add.Execute(database) == 0)
                       return false;
               }
               return true;
           })
        .value_or(false);
}
