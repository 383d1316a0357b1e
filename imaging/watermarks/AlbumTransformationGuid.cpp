/*
 * Folds an album's three effective watermark GUIDs into one MD5 text, so that changing one of them
 * gives the album another id.
 */
#include "imaging/watermarks/AlbumTransformationGuid.h"

#include "core/crypto/Crypto.h"
#include "imaging/watermarks/WatermarkManager.h"

std::string GetAlbumTransformationGuid(const std::string& /*fileGuid*/, const std::string& albumGuid)
{
    return AlbumWatermarkSignature(albumGuid);
}

std::string AlbumWatermarkSignature(const std::string& albumGuid)
{
    std::string small;
    std::string medium;
    std::string large;
    GetWatermarkManager().GetAlbumWatermarkGuids(albumGuid, &small, &medium, &large);
    const std::string joined = small + medium + large;
    std::string hex;
    // A failed hash yields an empty string, not a partial one.
    if (!ComputeMD5Hex(joined.data(), joined.size(), hex))
        hex.clear();
    return hex;
}
