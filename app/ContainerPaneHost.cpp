#include "app/ContainerPaneHost.h"

#include "app/LiveCollections.h"
#include "app/services/DocumentOpener.h"
#include "core/Log.h"
#include "database/Tables.h"
#include "ui/controls/DialogTemplate.h"

#include <set>

namespace {

// Says once for each step that the window carrying it is not there yet.
void LogMissingOnce(const char* step)
{
    static std::set<std::string> logged;
    if (logged.insert(step).second)
        PPL_LogPrint(2, "%s is not part of the program yet", step);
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

std::string IContainerPaneHost::ResolveFileOwnerClient(const CT_FileInfo& file) const
{
    return file.OwnerClientGUID.GetValue();
}

void IContainerPaneHost::EditPicture(const std::string& path)
{
    if (!OpenDocument(path))
        PPL_LogPrint(2, "The picture %s could not be handed to an editor", path.c_str());
}

void IContainerPaneHost::CopySelectedFiles(bool toAlbum, bool move)
{
    LogMissingOnce(move ? (toAlbum ? "Moving files to an album" : "Moving files to a folder")
                        : (toAlbum ? "Copying files to an album" : "Copying files to a folder"));
}

int IContainerPaneHost::ShowFileProperties(const std::vector<std::string>& /*keys*/, bool /*readOnly*/)
{
    LogMissingOnce("The file properties dialog");
    return IDCANCEL;
}

void IContainerPaneHost::AddFilesToAlbum(const std::string& /*albumGuid*/)
{
    LogMissingOnce("Adding files to an album");
}
