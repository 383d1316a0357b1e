#include "database/albums/AlbumContents.h"

#include "database/albums/AlbumCmds.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DbCall.h"
#include "database/dispatch/RecordCmds.h"
#include "database/albums/FileAlbumCmds.h"
#include "database/tables/GuidCache.h"
#include "database/tables/LiveDB.h"
#include "database/files/LocalPathCmds.h"
#include "database/tables/Tables.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// The album's row into the record, one command; false when there is none or
// the read could not run.
bool ReadAlbum(const std::string& albumGuid, CT_AlbumInfo& album)
{
    CGetAlbumInfoFromAlbumGuidCmd read(albumGuid, &album);
    return !albumGuid.empty() && RunDbCommandNow(read) && album.AlbumGUID.GetValue() == albumGuid;
}

// The album's row (when newAlbum is given) and one link per FileGUID in order,
// as one command in one transaction that the caller waits for alone. False
// on the database thread, when the command could not run, or when the new
// album's row could not be written (then no link is added). A link that is
// there already is passed over.
bool AddLinksInOneCommand(const std::string& albumGuid, const std::vector<std::string>& fileGuids,
                          const CT_AlbumInfo* newAlbum, const std::string& parentGuid)
{
    if (OnDatabaseThread())
        return false;
    const auto added = DB_Call([&albumGuid, &fileGuids, newAlbum, &parentGuid](CLiveDB& database) {
        if (newAlbum) {
            CAddAlbumInfoCmd album(newAlbum, parentGuid);
            if (!album.Execute(database))
                return false;
        }
        for (const std::string& fileGuid : fileGuids) {
            CAddFileToAlbumCmd link(albumGuid, fileGuid);
            (void)link.Execute(database); // fails only for a link that is there already
        }
        return true;
    });
    return added && *added;
}

// The FileGUIDs ordered by their files' full local paths, then by FileGUID;
// false when the paths could not be read. On the database thread.
bool SortByPath(CLiveDB& database, std::vector<std::string>& fileGuids)
{
    std::vector<std::string> paths;
    CGetFilenamesFromGuidsCmd lookUp(&fileGuids, &paths);
    if (!lookUp.Execute(database))
        return false;
    // Files without a local path have an empty one and come first.
    std::vector<std::pair<std::string, std::string>> byPath;
    byPath.reserve(fileGuids.size());
    for (size_t index = 0; index < fileGuids.size(); ++index)
        byPath.emplace_back(std::move(paths[index]), std::move(fileGuids[index]));
    std::sort(byPath.begin(), byPath.end());
    fileGuids.clear();
    for (auto& entry : byPath)
        fileGuids.push_back(std::move(entry.second));
    return true;
}

} // namespace

bool DB_AlbumHasFiles(const std::string& albumGuid)
{
    if (OnDatabaseThread())
        return false;
    const auto hasFiles = DB_Call([&albumGuid](CLiveDB& database) {
        bool found = false;
        CAlbumHasFilesCmd check(albumGuid, &found);
        return check.Execute(database) != 0 && found;
    });
    return hasFiles && *hasFiles;
}

bool DB_FindAlbumByGuid(const std::string& albumGuid, CT_AlbumInfo* album)
{
    return album && ReadAlbum(albumGuid, *album);
}

bool DB_AddFileGuidsToAlbum(const std::string& albumGuid, const std::vector<std::string>* fileGuids)
{
    return fileGuids && AddLinksInOneCommand(albumGuid, *fileGuids, nullptr, "");
}

bool DB_ReplaceAlbumFileGuids(const std::string& albumGuid, const std::vector<std::string>& fileGuids)
{
    if (albumGuid.empty() || OnDatabaseThread())
        return false;
    const auto replaced = DB_Call([&albumGuid, &fileGuids](CLiveDB& database) {
        const CT_AlbumToFiles link;
        CSimpleDeleteCmd unlink(&link, &link.AlbumGUID, albumGuid);
        if (unlink.Execute(database) == 0)
            return false;
        for (const std::string& fileGuid : fileGuids) {
            CAddFileToAlbumCmd add(albumGuid, fileGuid);
            (void)add.Execute(database); // fails only for a repeated file
        }
        return true;
    });
    return replaced && *replaced;
}

bool DB_AddAlbumWithFileGuids(const CT_AlbumInfo* album, const std::vector<std::string>* fileGuids,
                              const std::string& parentGuid)
{
    return album && fileGuids && AddLinksInOneCommand(album->AlbumGUID.GetValue(), *fileGuids, album, parentGuid);
}

bool DB_GetAlbumFileGuids(const std::string& albumGuid, std::vector<std::string>* fileGuids, bool orderByPath)
{
    if (!fileGuids)
        return false;
    // The links and their paths in one command: one consistent read.
    auto read = DB_Call([&albumGuid, orderByPath](CLiveDB& database) -> std::optional<std::vector<std::string>> {
        CGuidCache found;
        CFetchFilesInAlbumCmd fetch(albumGuid, &found, nullptr);
        if (!found.Init() || !fetch.Execute(database))
            return std::nullopt;
        std::vector<std::string> keys = found.GetKeys();
        if (orderByPath && !SortByPath(database, keys))
            return std::nullopt;
        return keys;
    });
    if (!read || !*read)
        return false;
    *fileGuids = std::move(**read);
    return true;
}
