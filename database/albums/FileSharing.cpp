#include "database/albums/FileSharing.h"

#include "database/dispatch/DBFrontEnd.h"
#include "database/dispatch/DbCall.h"
#include "database/sqlite/DBQuery.h"
#include "database/tables/LiveDB.h"

#include <memory>

namespace {

// The holding albums and every ancestor of each walk up the tree (a damaged
// tree that loops ends at the depth bound); a top-level one is an album whose
// tree row names the root.
constexpr const char* kSharedSql =
    "WITH RECURSIVE up(guid, depth) AS ("
    "SELECT h.AlbumGUID, 0 FROM AlbumToFiles h WHERE h.FileGUID = ?1 "
    "UNION SELECT t.ParentGUID, up.depth + 1 FROM AParent t JOIN up ON t.ChildGUID = up.guid "
    "WHERE t.ParentGUID <> '00000000000000000000000000000000' AND up.depth < 64) "
    "SELECT 1 FROM AlbumToFiles h JOIN AlbumInfo a ON a.AlbumGUID = h.AlbumGUID "
    "WHERE h.FileGUID = ?1 AND a.AlbumTypeFlag = '0002' "
    "UNION ALL SELECT 1 FROM up JOIN AParent t ON t.ChildGUID = up.guid "
    "AND t.ParentGUID = '00000000000000000000000000000000' "
    "JOIN AlbumInfo a ON a.AlbumGUID = up.guid WHERE a.AlbumTypeFlag = '0003' LIMIT 1";

} // namespace

bool IsFileShared(const std::string& fileGuid)
{
    if (fileGuid.empty())
        return false;
    const std::optional<bool> shared = DB_Call([&](CLiveDB& database) -> bool {
        const std::unique_ptr<CDBQuery> query = database.NewQuery();
        bool failed = false;
        return query && query->OpenCursorWith(kSharedSql, {fileGuid}) && query->NextRow(&failed) && !failed;
    });
    return shared.value_or(false);
}
