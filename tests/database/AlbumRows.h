#pragma once

#include "database/albums/AlbumCmds.h"
#include "database/albums/FileAlbumCmds.h"
#include "database/dispatch/DBDispatch.h"

#include <string>

class CBaseCollection;
class CT_AlbumInfo;

namespace tulk::test {

// Fixtures' album rows: each runs its command now, as the program asks, and
// answers true once it ran (whatever the command achieved).

inline bool AddAlbumRow(const CT_AlbumInfo* album, const std::string& parentGuid)
{
    CAddAlbumInfoCmd add(album, parentGuid);
    return album && RunDbCommandNow(add);
}

inline bool UpdateAlbumRow(const CT_AlbumInfo* album)
{
    CUpdateAlbumInfoCmd update(album);
    return album && RunDbCommandNow(update);
}

// The album row of the GUID into the record, which keeps its values when
// there is none.
inline bool ReadAlbumRow(const std::string& albumGuid, CT_AlbumInfo* album)
{
    CGetAlbumInfoFromAlbumGuidCmd read(albumGuid, album);
    return album && RunDbCommandNow(read);
}

// The first local album of the name into the record (kept when none).
inline bool ReadNamedAlbumRow(const std::string& albumName, CT_AlbumInfo* album)
{
    CGetNamedAlbumInfoCmd read(albumName, album);
    return album && RunDbCommandNow(read);
}

// Every album of the user and machine added to the collection.
inline bool FetchAlbumRows(const std::string& userGuid, const std::string& machineGuid, CBaseCollection* albums)
{
    CFetchAlbumsCmd fetch(userGuid, machineGuid, albums);
    return albums && RunDbCommandNow(fetch);
}

inline bool LinkFileToAlbum(const std::string& albumGuid, const std::string& fileGuid)
{
    CAddFileToAlbumCmd link(albumGuid, fileGuid);
    return RunDbCommandNow(link);
}

} // namespace tulk::test
