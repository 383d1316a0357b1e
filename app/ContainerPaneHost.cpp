#include "app/ContainerPaneHost.h"

#include "app/LiveCollections.h"
#include "database/Tables.h"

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
