#include "app/ContainerPaneHost.h"

#include "app/LiveCollections.h"
#include "app/MissingWindows.h"
#include "app/services/DocumentOpener.h"
#include "core/runtime/Log.h"
#include "database/tables/Tables.h"
#include "netcore/NetworkApplication.h"
#include "ui/albums/windows/FileTransferCommands.h"
#include "ui/people/HistoryRecorder.h"

namespace {

// The album windows' steps the host does not have yet.
CMissingWindows& MissingSteps()
{
    static CMissingWindows missing;
    return missing;
}

} // namespace

CBaseCollection* IContainerPaneHost::GetLocalAlbumFileCollection() const
{
    return GetLiveCollection(LiveCollectionSlot::ThumbnailFiles);
}

std::string IContainerPaneHost::GetSelectedAlbumGuid() const
{
    const CT_AlbumInfo* const album = GetSelectedAlbumRecord();
    return album != nullptr ? album->AlbumGUID.GetValue() : std::string();
}

void IContainerPaneHost::AddAlbumViewHistory(const std::string& albumKey, const std::string& memberKey)
{
    RecordAlbumViewHistory(albumKey, memberKey);
}

std::string IContainerPaneHost::ResolveFileOwnerClient(const CT_FileInfo& file) const
{
    return file.OwnerClientGUID.GetValue();
}

void IContainerPaneHost::EditPicture(const std::string& path)
{
    if (!OpenDocument(path))
        PPL_LogPrint(2, "The picture %s could not be handed to an editor", path.c_str());
}

std::vector<std::string> IContainerPaneHost::CopySelectedFiles(const std::vector<std::string>& files, bool toAlbum,
                                                                bool move)
{
    return CopyOrMoveFiles(files, toAlbum, move, GetSelectedAlbumGuid(), GetUserSettings(), nullptr);
}

int IContainerPaneHost::ShowFileProperties(const std::vector<std::string>& /*keys*/, bool /*readOnly*/)
{
    return MissingSteps().Ask("File properties");
}

void IContainerPaneHost::AddFilesToAlbum(const std::string& /*albumGuid*/)
{
    (void)MissingSteps().Ask("Adding files to an album");
}
