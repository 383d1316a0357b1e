/*
 * Picks an album in two passes, first by signature and then by visibility alone, and asks the
 * watermark manager for that album's GUID at the preset of the requested size. When it returns
 * false, out is left as it was.
 */
#include "transfers/ChoosePeerWatermark.h"

#include "core/text/Guid.h"
#include "imaging/thumbnails/SizePresets.h"
#include "imaging/watermarks/AlbumTransformationGuid.h"
#include "imaging/watermarks/WatermarkManager.h"

bool ChoosePeerWatermark(bool isPicture, const int requested[2], const std::string& transformation,
                         const std::vector<HoldingAlbum>& albums, std::string& out)
{
    const std::string none(GuidKey::kLength, '0');
    // Nothing as small as a thumbnail carries a watermark.
    if ((requested[0] <= 96 && requested[1] <= 96) || !isPicture) {
        out = none;
        return true;
    }
    const HoldingAlbum* chosen = nullptr;
    // A request for none is never compared, so it can't match an album whose signature equals
    // none.
    for (const HoldingAlbum& album : albums)
        if (album.visible && transformation != none && AlbumWatermarkSignature(album.albumGuid) == transformation) {
            chosen = &album;
            break;
        }
    for (const HoldingAlbum& album : albums)
        if (!chosen && album.visible)
            chosen = &album;
    if (!chosen)
        return false;
    out = none;
    GetWatermarkManager().GetAlbumWatermarkGuid(chosen->albumGuid, GetSizePresetOf(requested[0], requested[1]), &out);
    return true;
}
