#include "imaging/thumbnails/AlbumThumbnails.h"

#include "core/live/CacheStringToPtr.h"
#include "core/live/LiveImageDescriptor.h"
#include "core/text/StringList.h"
#include "database/albums/AlbumCmds.h"
#include "database/albums/AlbumTree.h"
#include "database/dispatch/DBDispatch.h"
#include "database/albums/FileAlbumCmds.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/tables/Tables.h"
#include "database/thumbnails/ThumbnailFrontEnd.h"
#include "database/thumbnails/ThumbnailImageCache.h"
#include "imaging/GetScanThumbCmd.h"
#include "imaging/ImageDispatch.h"
#include "imaging/LiveImageCache.h"
#include "imaging/LiveImageObject.h"
#include "platform/image/JpegDecoder.h"

#include <span>
#include <vector>

namespace {

constexpr const char* kNoWatermark = "00000000000000000000000000000000";

CLiveImageCache* SessionImageCache()
{
    return dynamic_cast<CLiveImageCache*>(GetThumbnailImageCache());
}

CLiveImageDescriptor VariantOf(const std::string& guid, int width, int height)
{
    CLiveImageDescriptor descriptor;
    descriptor.SetFileGuidText(guid);
    descriptor.SetRequestedSize(width, height);
    descriptor.SetRotation(0);
    descriptor.SetTransformGuidText(kNoWatermark);
    return descriptor;
}

// The thumbnails of the album's first four files, decoded; a file without
// one leaves its slot empty. False when the files cannot be fetched.
bool FetchThumbnails(const std::string& albumGuid, std::array<Bitmap32, 4>& bitmaps,
                     std::array<const Bitmap32*, 4>& thumbnails)
{
    // Painting asks this: one command, waited for alone.
    CFStringList guids;
    CFetchFilesInAlbumCmd fetch(albumGuid, &guids, 4, nullptr);
    if (!RunDbCommandNow(fetch))
        return false;
    thumbnails = {};
    for (int i = 0; i < guids.GetCount() && i < 4; ++i) {
        const std::string guid = guids.GetAt(i);
        std::vector<std::uint8_t> bytes;
        const auto slot = static_cast<std::size_t>(i);
        if (!guid.empty() && GetFileThumbnail(guid, bytes)
            && DecodeJpegToBitmap(bytes.data(), static_cast<int>(bytes.size()), bitmaps[slot]))
            thumbnails[slot] = &bitmaps[slot];
    }
    return true;
}

// The cover composed into the canvas; `storedGuid` gets the album's GUID as
// its record holds it.
bool ComposeAlbumCoverBitmap(const std::string& albumGuid, int backgroundResource, int markResource,
                             const std::array<CoverTile, 4>& tiles, const BitmapResourceLoader& resources,
                             Bitmap32& canvas, std::string& storedGuid)
{
    CT_AlbumInfo album;
    CGetAlbumInfoFromAlbumGuidCmd read(albumGuid, &album);
    if (!resources || !RunDbCommandNow(read))
        return false;
    const std::string guid = album.AlbumGUID.GetValue();
    if (guid.empty())
        return false;
    Bitmap32 mark;
    std::array<Bitmap32, 4> bitmaps;
    std::array<const Bitmap32*, 4> thumbnails{};
    if (!resources(backgroundResource, canvas) || !resources(markResource, mark)
        || !FetchThumbnails(guid, bitmaps, thumbnails))
        return false;
    CCacheGroupGuidToListPtr children;
    (void)DB_FetchAllChildren(guid, &children); // none fetched: no marks
    if (!ComposeAlbumCover(canvas, tiles, thumbnails, static_cast<int>(children.Map().GetCount()), mark))
        return false;
    storedGuid = guid;
    return true;
}

// The strip composed into the canvas.
bool ComposeAlbumStripBitmap(const CT_AlbumInfo& album, const BitmapResourceLoader& resources, Bitmap32& canvas)
{
    const std::string guid = album.AlbumGUID.GetValue();
    if (!resources || guid.empty())
        return false;
    std::array<Bitmap32, 4> bitmaps;
    std::array<const Bitmap32*, 4> thumbnails{};
    if (!FetchThumbnails(guid, bitmaps, thumbnails) || !resources(kStripBackgroundResource, canvas))
        return false;
    // Sub-albums take the rating of their top-level album.
    CT_AlbumInfo top;
    const std::string rating =
        DB_GetTopLevelAlbum(&album, &top) == 1 ? top.AlbumRatingFlag.GetValue() : album.AlbumRatingFlag.GetValue();
    std::array<Bitmap32, 3> markBitmaps;
    std::array<const Bitmap32*, 3> marks{};
    const std::array<int, 3> markResources = AlbumStripMarks(album.AlbumTypeFlag.GetValue(), rating);
    for (std::size_t i = 0; i < marks.size(); ++i)
        if (resources(markResources[i], markBitmaps[i]))
            marks[i] = &markBitmaps[i];
    return ComposeAlbumStrip(canvas, thumbnails, marks);
}

} // namespace

bool GetFileThumbnailImage(const std::string& fileGuid, CLiveImageObject** image)
{
    if (!image)
        return false;
    CLiveImageCache* const cache = SessionImageCache();
    ImageDispatch* const images = GetImageDispatch();
    if (!cache || !images)
        return false;
    const CLiveImageDescriptor descriptor = VariantOf(fileGuid, 96, 96);
    if (CLiveImageObject* const cached = cache->Lookup(descriptor)) {
        *image = cached;
        return true;
    }
    CT_FileInfo record;
    if (!DB_GetFileInfo(fileGuid, &record) || record.FileGUID.GetValue() != fileGuid)
        return false;
    CLiveImageObject* made = nullptr;
    CGetScanThumbCmd command(record.FileGUID.GetValue(), record.PathGUID.GetValue(), record.Name.GetValue(),
                             record.Date.GetValue(), static_cast<int>(record.ResX.GetValue()),
                             static_cast<int>(record.ResY.GetValue()), GetDBDispatch(), cache, images, descriptor,
                             &made);
    // A file's decode keeps the database's thread free: it runs on the
    // picture dispatcher, in place when asked there.
    const bool ran = images->OnWorkerThread() ? images->RunInPlace(command) : images->RunNow(command);
    if (!ran || !made)
        return false;
    *image = made;
    return true;
}

bool GetFileThumbnail(const std::string& fileGuid, std::vector<std::uint8_t>& bytes)
{
    if (DB_GetDBThumbFromFileGuid(fileGuid, bytes))
        return true;
    CLiveImageObject* image = nullptr;
    if (!GetFileThumbnailImage(fileGuid, &image) || !image)
        return false;
    // The thumbnail made is stored by a queued command that need not have
    // run yet; its bytes are copied, as a stored one's are. Its bitmap stays:
    // the cache's picture may be drawn by a window now, whose thread alone
    // lets bitmaps go.
    return image->CopyData(bytes);
}

bool DecodeJpegToBitmap(const void* bytes, int length, Bitmap32& bitmap, std::uint64_t maxPixels)
{
    ImageInfo info;
    return bytes && length > 0
           && JpegDecoder().Decode(std::span(static_cast<const std::uint8_t*>(bytes), static_cast<std::size_t>(length)),
                                   DecodeLimits{maxPixels, 1}, bitmap, info);
}

bool MakeAlbumCover(const std::string& albumGuid, int coverSize, int backgroundResource, int markResource,
                    const std::array<CoverTile, 4>& tiles, const BitmapResourceLoader& resources,
                    ComposedImage* image)
{
    Bitmap32 canvas;
    std::string guid;
    if (!ComposeAlbumCoverBitmap(albumGuid, backgroundResource, markResource, tiles, resources, canvas, guid))
        return false;
    ComposedImage composed =
        StoreComposedImage(SessionImageCache(), VariantOf(guid, coverSize, coverSize), std::move(canvas));
    const bool cached = composed.cached;
    if (image)
        *image = std::move(composed);
    return cached;
}

bool MakeAlbumStripImage(const CT_AlbumInfo& album, const BitmapResourceLoader& resources, ComposedImage* image)
{
    Bitmap32 canvas;
    if (!ComposeAlbumStripBitmap(album, resources, canvas))
        return false;
    // Its own size keys it: recorded at 96 x 96 it would be the same variant
    // as the album's medium cover, and either would stand in for the other.
    ComposedImage composed = StoreComposedImage(
        SessionImageCache(), VariantOf(album.AlbumGUID.GetValue(), kStripWidth, kStripHeight), std::move(canvas));
    const bool cached = composed.cached;
    if (image)
        *image = std::move(composed);
    return cached;
}
