#include "ui/account/search/VuvuRarevSignatures.h"

#include "core/crypto/VuvuRarevSignature.h"
#include "database/files/LocalPathFrontEnd.h"
#include "database/media/MediaCacheEntry.h"
#include "database/media/MediaFileCache.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/search/SignatureFrontEnd.h"
#include "database/tables/Tables.h"
#include "database/thumbnails/ThumbnailFrontEnd.h"
#include "imaging/LivePicDecoder.h"
#include "platform/image/Bitmap32.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace {

constexpr const char* kSignatureType = "0001";
// The signature looks at 256 x 256 pixels; JPEG files decode at the DCT
// scale that stays just above that, which is most of the cost saved.
constexpr int kDecodeBox = 256;

bool DecodeFile(const std::string& path, Bitmap32& picture)
{
    CLivePicDecoder decoder(kDecodeBox, kDecodeBox);
    const bool decoded = decoder.OpenFile(path) && decoder.GetImage(picture);
    decoder.Close();
    return decoded && !picture.IsEmpty();
}

} // namespace

bool LoadLocalPictureForSignature(const std::string& fileGuid, Bitmap32& picture)
{
    std::string path;
    if (!DB_GetFilenameFromGuid(fileGuid, path) || path.empty())
        return false;
    return DecodeFile(path, picture);
}

bool LoadRemotePictureForSignature(const std::string& fileGuid, const std::string& fileDate, Bitmap32& picture)
{
    std::vector<MediaCacheEntry> entries;
    if (MediaFileCache_EnumFileEntries(fileGuid, &entries) == 0)
        entries.clear();
    std::stable_sort(entries.begin(), entries.end(),
                     [](const MediaCacheEntry& a, const MediaCacheEntry& b) { return b.width < a.width; });
    // Only a copy made from this very version of the file describes it (the
    // entry's last use says nothing of that); the first such copy decides,
    // whether it decodes or not.
    const auto match = std::find_if(entries.begin(), entries.end(),
                                    [&fileDate](const MediaCacheEntry& e) { return e.fileDate == fileDate; });
    if (match != entries.end())
        return DecodeFile(match->path, picture);

    std::vector<std::uint8_t> bytes;
    if (!DB_GetDBThumbFromFileGuid(fileGuid, bytes))
        return false;
    CLivePicDecoder decoder(kDecodeBox, kDecodeBox);
    const bool decoded = decoder.OpenMemory(std::span<const std::uint8_t>(bytes)) && decoder.IsJpeg()
                         && decoder.GetImage(picture);
    decoder.Close();
    return decoded && !picture.IsEmpty();
}

bool GetVuvuRarevSignature(const std::string& fileGuid, const std::string& fileDate, bool remote,
                           std::string& signature)
{
    std::string storedDate;
    bool stored = false;
    signature.clear();
    if (!DB_GetVuvuRarevSignature(fileGuid, kSignatureType, &signature, &storedDate, &stored)) {
        signature.clear();
        storedDate.clear();
        stored = false;
    }
    if (stored && !signature.empty() && storedDate == fileDate)
        return true;

    Bitmap32 picture;
    const bool loaded = remote ? LoadRemotePictureForSignature(fileGuid, fileDate, picture)
                               : LoadLocalPictureForSignature(fileGuid, picture);
    if (!loaded)
        return false;
    // The picture as it is now replaces what was stored: the stale signature
    // describes a version of the file that is gone.
    std::string computed;
    if (!ComputeVuvuRarevSignature(picture.View(), computed))
        computed.clear();
    signature = std::move(computed);
    if (signature.empty()) {
        // Nothing describes the picture now; no empty signature is stored.
        if (stored) {
            const CT_VuvuRarevSignatures row;
            (void)DB_DeleteRecords(&row, &row.FileGUID, fileGuid); // a row left is read as stale again
        }
        return false;
    }
    const bool written = stored ? DB_UpdateVuvuRarevSignature(fileGuid, kSignatureType, signature, fileDate)
                                : DB_AddVuvuRarevSignature(fileGuid, kSignatureType, signature, fileDate);
    // A row that could not be written is computed again next time.
    (void)written;
    return true;
}
