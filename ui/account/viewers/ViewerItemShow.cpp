/*
 * Works out what to ask for when a viewer shows an item: the size, whether rows may appear as they
 * decode, and the watermark transformation. GetItemTransformationGuid looks up the item's GUID,
 * TransformationToRequest decides whether it applies, and HasTransformation tests the outcome.
 * Both GUID functions return 32 zeros for none, so callers needn't handle an empty result.
 */
#include "ui/account/viewers/ViewerItemShow.h"

#include "core/text/Guid.h"
#include "database/albums/AlbumContents.h"
#include "database/files/FilePathFunctions.h"
#include "database/tables/ContentType.h"
#include "database/tables/Tables.h"
#include "imaging/thumbnails/SizePresets.h"
#include "imaging/watermarks/WatermarkManager.h"
#include "ui/albums/AlbumFunctions.h"

ViewerRequest GetViewerRequest(const std::string& contentType, bool isLocal, int width, int height,
                               std::uint32_t localPreset, std::uint32_t downloadPreset)
{
    // The preset is adjusted before the progressive flag is derived from it: a local video at
    // kPresetFull becomes kPresetLarge and so is not progressive, while a local picture at
    // kPresetFull is.
    int preset = static_cast<int>(isLocal ? localPreset : downloadPreset);
    if (isLocal && contentType == kContentTypeVideo && preset == kPresetFull)
        preset = kPresetLarge;
    else if (isLocal && contentType == kContentTypeAudio)
        preset = kPresetThumbnail;
    ViewerRequest request{width, height, isLocal && preset == kPresetFull};
    GetSizeForPreset(preset, request.width, request.height);
    return request;
}

std::string TransformationToRequest(const std::string& itemTransformation, bool isLocal, bool showWatermarks,
                                    const std::string& contentType)
{
    // Hiding watermarks affects local files only; another member's picture keeps its
    // transformation even with showWatermarks false.
    if (contentType != kContentTypePicture || (isLocal && !showWatermarks) || itemTransformation.empty())
        return kNullGuidText;
    return itemTransformation;
}

bool HasTransformation(const std::string& transformationGuid)
{
    return !transformationGuid.empty() && transformationGuid != kNullGuidText;
}

std::string GetItemTransformationGuid(const std::string& fileGuid, bool isLocal, const std::string& collectionKey,
                                      const std::string& shownAlbumGuid, int width, int height)
{
    // Filled by the lookup but not read afterwards; only whether the key names an album matters.
    CT_AlbumInfo album;
    std::string albumGuid;
    if (!collectionKey.empty() && DB_FindAlbumByGuid(collectionKey, &album))
        albumGuid = collectionKey;
    else
        albumGuid = GetAlbumForFile(fileGuid, shownAlbumGuid);
    if (albumGuid.empty())
        return kNullGuidText;
    std::string transformation;
    if (isLocal) {
        // Size class 0 takes the small watermark, 1 the medium one, any other the large one.
        GetWatermarkManager().GetAlbumWatermarkGuid(albumGuid, GetSizePresetOf(width, height), &transformation);
    } else if (!DB_GetTransGuid(fileGuid, albumGuid, transformation)) {
        // Drops whatever a failed lookup may have left, so the result falls back to zeros.
        transformation.clear();
    }
    return transformation.empty() ? std::string(kNullGuidText) : transformation;
}
