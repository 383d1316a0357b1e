/*
 * Makes own albums out of package files offered by prepopulated entries, and runs the click action
 * of such an album. Adding first looks for an album of the same title; otherwise it measures the
 * picture, writes the file's row, then the album that refers to it, and last puts the album into
 * the local collection. Running goes the other way, from the album through its first file to the
 * package path. Both ask m_packages for the payload type, as click packages are treated
 * differently from pictures.
 */
#include "ui/albums/NetworkAlbums.h"

#include "core/files/PathHelpers.h"
#include "core/live/BaseCollection.h"
#include "core/live/LiveObject.h"
#include "core/settings/ClientIdentity.h"
#include "core/text/Guid.h"
#include "core/text/TextFormat.h"
#include "database/albums/AlbumCmds.h"
#include "database/albums/AlbumContents.h"
#include "database/albums/AlbumManager.h"
#include "database/albums/AlbumTree.h"
#include "database/albums/FileAlbumCmds.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/dispatch/DbCall.h"
#include "database/albums/LivePrePopObject.h"
#include "database/files/FilePathFunctions.h"
#include "database/files/LocalPathCmds.h"
#include "database/tables/AlbumFlags.h"
#include "database/tables/ContentType.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "database/watched/WatchedFolderHost.h"
#include "imaging/PictureFiles.h"
#include "ui/albums/NetworkPackages.h"

#include <strings.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int kClickIconSize = 32;
constexpr const char* kPackageContentType = "ZRSP";

} // namespace

// Walks the own collection and takes the first album of a matching type whose name equals the
// title apart from case, so "Summer" finds "SUMMER". Empty when there is no collection or no
// match.
std::string CNetworkAlbums::FindByTitle(const std::string& title)
{
    CBaseCollection* const own = GetLocalAlbumManager()->GetCollection();
    if (!own)
        return {};
    std::vector<CLiveObject*> objects;
    own->GetObjects(objects);
    std::string found;
    for (CLiveObject* const object : objects) {
        const auto* const album = dynamic_cast<CLiveAlbumObject*>(object);
        const CT_AlbumInfo* const record = album ? album->GetTableRecord() : nullptr;
        if (record && IsAlbumType0001or1001(record) &&
            strcasecmp(record->AlbumName.GetValue().c_str(), title.c_str()) == 0) {
            found = record->AlbumGUID.GetValue();
            break;
        }
    }
    // Reached after the break too, so the references from GetObjects are given back in either
    // case; the GUID was copied before that.
    ReleaseLiveObjects(objects);
    return found;
}

CNetworkAlbums::Added CNetworkAlbums::AddNetworkAlbum(CLivePrePopObject& entry)
{
    Added added;
    const std::string path = entry.GetLocalPath();
    if (!IsPackageFile(path))
        return added;
    const std::string title = entry.GetName();
    // The same title offered again keeps its album.
    if (std::string existing = FindByTitle(title); !existing.empty()) {
        // The entry is linked to the album even if reading the picture size below fails, as the
        // size is only extra information.
        entry.SetAlbumGuid(existing);
        added.ok = added.existing = true;
        // The picture's size as the album's file stored it.
        CT_FileInfo first;
        const bool read = DB_Call([&existing, &first](CLiveDB& database) {
                              CGetFirstFileInAlbumCmd command(existing, &first);
                              return command.Execute(database) != 0;
                          }).value_or(false);
        // Sizes of unknown pictures can be -1 or 0; the result's own defaults then stay in place.
        if (read && first.ResX.GetValue() > 0 && first.ResY.GetValue() > 0) {
            added.pictureWidth = first.ResX.GetValue();
            added.pictureHeight = first.ResY.GetValue();
        }
        added.albumGuid = std::move(existing);
        return added;
    }

    int width = kClickIconSize;
    int height = kClickIconSize;
    // A click package is given the fixed 32 by 32 size instead of being measured; another payload
    // must yield a size, or nothing is added.
    if (m_packages.PayloadType(path) != kClickPayloadType) {
        std::string date;
        if (!GetImageSizeAndDate(0, path, date, width, height))
            return added;
    }
    added.pictureWidth = width;
    added.pictureHeight = height;
    std::string machine;
    std::string client;
    (void)GetMachineAndLocalClientGUID(machine, client);
    // Checked before anything is written, and flagged apart so the caller can tell a missing
    // identity from other failures.
    if (machine.empty() || client.empty()) {
        added.noMachine = true;
        return added;
    }

    auto album = std::make_unique<CT_AlbumInfo>();
    album->AlbumUserGUID.SetValue(client);
    album->AlbumMachineGUID.SetValue(machine);
    album->AlbumGUID.SetValue(CreateGuidString());
    album->AlbumTypeFlag.SetValue(entry.GetFlag() != 0 ? "1001" : "0001");
    album->AlbumRatingFlag.SetValue(kAlbumRatingGeneral);
    album->AlbumName.SetValue(title);
    album->AlbumDescription.SetValue(title);
    album->AlbumLastUpdateDate.SetValue(GetUtcTimestampNow());
    album->AlbumIsLocal.Set(true);
    album->AlbumReadStatusFlag.SetValue("0001");

    std::string pathGuid;
    std::string fileGuid;
    if (!DB_GetFileGuidForPathStd(path, pathGuid, fileGuid) || fileGuid.empty())
        return added;
    CT_FileInfo file;
    // The stored row is read into the same record that is filled next, so fields not set below
    // keep their stored values. The GUID comparison makes sure the row really is this file's.
    const bool known = DB_GetFileInfo(fileGuid, &file) && file.FileGUID.GetValue() == fileGuid;
    std::string name;
    (void)GetFileNameFromPathStd(path, name);
    file.FileGUID.SetValue(fileGuid);
    file.PathGUID.SetValue(pathGuid);
    file.OwnerClientGUID.SetValue(client);
    file.OwnerMachineGUID.SetValue(machine);
    file.Name.SetValue(name);
    file.Type.SetValue(ImageTypeCodeText(kPackageTypeCode));
    file.Size.SetValue(0);
    file.Date.SetValue(GetUtcTimestampNow());
    file.ResX.SetValue(width);
    file.ResY.SetValue(height);
    file.ContentTypeFlag.SetValue(kPackageContentType);
    file.StatusMark.SetValue(0);
    file.IsLocalFile.Set(true);
    file.Rotation.SetValue(0);
    file.Description.SetValue("");
    file.DecodeState.SetValue(3);
    file.MediaDuration.SetValue(0);
    file.MediaBitrate.SetValue(0);
    if (known) {
        // Queued; the album's command below runs after it.
        if (!DB_UpdateFile(&file))
            return added;
    } else if (!DB_AddFileNow(&file, true)) {
        return added;
    }
    const std::vector<std::string> files{fileGuid};
    // The file's row has to be written or queued before this, because the album refers to it by
    // GUID. The album goes below the root.
    if (!DB_AddAlbumWithFileGuids(album.get(), &files, kAlbumRootGuid))
        return added;

    // Copied now, since the record is moved into the collection's object below and can no longer
    // be asked.
    const std::string albumGuid = album->AlbumGUID.GetValue();
    entry.SetAlbumGuid(albumGuid);
    CBaseCollection* const own = GetLocalAlbumManager()->GetCollection();
    if (!own || AddRecordObject<CLiveAlbumObject>(*own, std::move(album)) < 0)
        return added;
    // Set only here for a new album, so a return from any earlier step leaves it unset.
    added.ok = true;
    added.albumGuid = albumGuid;
    return added;
}

// False means the album has no click action to run: wrong type, no GUID, no package as its first
// file or another payload. True means the action was called, whatever it returned.
bool CNetworkAlbums::RunPackageClickAction(const CT_AlbumInfo& album)
{
    if (!IsAlbumType0001or1001(&album) || album.AlbumGUID.GetValue().empty())
        return false;
    // The first file and its path in one unit of work.
    const std::string albumGuid = album.AlbumGUID.GetValue();
    const std::optional<std::string> found = DB_Call([&albumGuid](CLiveDB& database) {
        std::string path;
        CT_FileInfo file;
        CGetFirstFileInAlbumCmd first(albumGuid, &file);
        // An empty path stands for every negative outcome in here, so the caller has one test for
        // a missing file, a foreign content type and an unknown path.
        if (first.Execute(database) == 0 || file.FileGUID.GetValue().empty() ||
            file.ContentTypeFlag.GetValue() != kPackageContentType)
            return path;
        CGetFilenameFromGuidCmd name(file.FileGUID.GetValue(), &path);
        if (name.Execute(database) == 0)
            path.clear();
        return path;
    });
    if (!found || found->empty())
        return false;
    const std::string& path = *found;
    // The content type only says that the file is a package; whether it can be clicked is known
    // from its payload, which is read outside the database command.
    if (m_packages.PayloadType(path) != kClickPayloadType)
        return false;
    (void)m_packages.RunClickAction(path);
    return true;
}
