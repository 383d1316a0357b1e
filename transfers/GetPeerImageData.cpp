/*
 * Answers a peer's picture request with JPEG bytes, going from the cheapest source to a fresh
 * decode. Every source hands its bytes to TakeJpeg, which copies them into the caller's result and
 * reads the width and height from the JPEG itself, so the size reported belongs to the bytes sent.
 * A source that fails leaves the result empty for the next one. GetPeerImageData uses the box as
 * given, also as the cache key, so ClampPeerPictureBox has to be applied before it.
 */
#include "transfers/GetPeerImageData.h"

#include "database/dispatch/DbCall.h"
#include "database/media/MediaFileCache.h"
#include "database/tables/LiveDB.h"
#include "database/tables/Tables.h"
#include "database/thumbnails/ThumbnailFrontEnd.h"
#include "imaging/LiveImageDecoder.h"
#include "imaging/LiveImageObject.h"
#include "platform/image/JpegDecoder.h"
#include "transfers/TransferTypes.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// Both sides must match: 96 x 95 is an ordinary box, which is clamped and kept in the media file
// cache.
bool IsThumbnailBox(const int box[2])
{
    return box[0] == 96 && box[1] == 96;
}

// Takes the bytes when they are a JPEG whose size can be read.
bool TakeJpeg(const void* bytes, std::int64_t length, PeerImageData& out)
{
    int width = 0;
    int height = 0;
    // The range is checked before the cast, since a negative length would turn into a huge size_t.
    // `out` is written only once every check has passed.
    if (!bytes || length <= 0 || length > kMaxPictureBytes ||
        !ReadJpegFrameSize(static_cast<const std::uint8_t*>(bytes), static_cast<std::size_t>(length), width, height))
        return false;
    const auto* const first = static_cast<const std::uint8_t*>(bytes);
    out.bytes.assign(first, first + length);
    out.width = width;
    out.height = height;
    return true;
}

bool FindCachedImageData(const std::string& fileGuid, const std::string& watermarkGuid, const int box[2],
                         const std::string& fileDate, PeerImageData& out)
{
    std::int64_t length = 0;
    char* data = nullptr;
    const bool found = MediaFileCache_GetImage(fileGuid, fileDate, box[0], box[1], 0, watermarkGuid, &length,
                                               &data) == 1 &&
                       TakeJpeg(data, length, out);
    // Runs on a miss too, where the pointer may still be null and free does nothing. A cached
    // entry that TakeJpeg refuses counts as a miss, so the search goes on.
    std::free(data);
    return found;
}

// The stored thumbnail's bytes are read as a copy of our own: the image
// cache may drop its copy while we send.
bool FindStoredThumbnailData(const std::string& fileGuid, PeerImageData& out)
{
    const std::optional<bool> found = DB_Call([&] {
        CLiveThumbDB* const thumbs = GetLiveThumbDB();
        if (!thumbs)
            return false;
        // Holds no values: its members only tell GetBlob which column to read and which to match
        // with the GUID.
        const CT_FileGUIDToThumbnail row;
        void* stored = nullptr;
        int length = 0;
        const bool read = thumbs->GetBlob(row, &row.Thumbnail, &row.FileGUID, fileGuid, &stored, &length) &&
                          TakeJpeg(stored, length, out);
        std::free(stored);
        return read;
    });
    // No answer from the database call counts as no thumbnail.
    return found.value_or(false);
}

void StoreThumbnailRecord(const std::string& fileGuid, const std::string& fileDate, const int pictureSize[2],
                          const PeerImageData& image)
{
    CT_FileGUIDToThumbnail record;
    record.FileGUID.SetValue(fileGuid);
    record.ThumbUpdateDate.SetValue(fileDate);
    // The thumb size is that of the rendering, the file size that of the picture: 96 x 72 beside
    // 4000 x 3000, for example.
    record.XThumbSize.SetValue(image.width);
    record.YThumbSize.SetValue(image.height);
    record.XFileSize.SetValue(pictureSize[0]);
    record.YFileSize.SetValue(pictureSize[1]);
    // The bytes are sent whether or not they could be stored.
    (void)DB_AddDBThumbFromThumbRecord(&record, image.bytes.data(), static_cast<int>(image.bytes.size()));
}

bool DecodeAndCacheImageData(const std::string& fileGuid, const std::string& watermarkGuid, const int box[2],
                             const std::string& fileDate, const std::string& path, const int pictureSize[2],
                             PeerImageData& out)
{
    const std::unique_ptr<CLiveImageObject> image =
        CLiveImageDecoder().DecodeToJpeg(path, watermarkGuid, box[0], box[1], 24, kPeerJpegQuality, 0, 0);
    if (!image || !image->HasData() || !TakeJpeg(image->GetData(), image->GetSize(), out))
        return false;
    // Each rendering goes where a later request for the same box looks. A failed store is ignored,
    // as `out` already holds the picture.
    if (IsThumbnailBox(box))
        StoreThumbnailRecord(fileGuid, fileDate, pictureSize, out);
    else
        (void)MediaFileCache_AddImage(fileGuid, fileDate, static_cast<std::int64_t>(out.bytes.size()),
                                      reinterpret_cast<const char*>(out.bytes.data()), box[0], box[1], 0,
                                      watermarkGuid, true);
    return true;
}

} // namespace

// Cuts each side on its own: for a 4000 x 3000 picture, a request of 5000 x 1000 becomes 4000 x
// 1000, then 2048 x 1000. An unknown picture size (0) leaves only the fixed limit.
void ClampPeerPictureBox(const int requested[2], const int pictureSize[2], int box[2])
{
    for (int i = 0; i < 2; ++i) {
        box[i] = requested[i];
        // Tests the request, not the half-filled box. A thumbnail box stays 96 x 96 even for a
        // smaller picture.
        if (IsThumbnailBox(requested))
            continue;
        if (pictureSize[i] > 0)
            box[i] = std::min(box[i], pictureSize[i]);
        box[i] = std::min(box[i], kMaxPeerPictureSide);
    }
}

bool GetPeerImageData(const std::string& fileGuid, const std::string& watermarkGuid, const int box[2],
                      const std::string& fileDate, const std::string& path, const int pictureSize[2],
                      PeerImageData& out)
{
    out = PeerImageData{};
    // A 0 x 0 request, which means the whole file, is therefore not served here.
    if (box[0] <= 0 || box[1] <= 0)
        return false;
    if (FindCachedImageData(fileGuid, watermarkGuid, box, fileDate, out))
        return true;
    if (IsThumbnailBox(box) && FindStoredThumbnailData(fileGuid, out))
        return true;
    // Without a path nothing can be decoded, but the two lookups above may still have answered.
    return !path.empty() && DecodeAndCacheImageData(fileGuid, watermarkGuid, box, fileDate, path, pictureSize, out);
}
