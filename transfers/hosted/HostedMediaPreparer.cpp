/*
 * Fills an upload entry with cached derivatives of one media file. For each offered variant it
 * builds a cache key and looks it up; only on a miss does it decode, overlay or transcode and add
 * the result to the cache. The makers report just success, and the path is then read back by a
 * second lookup under the same key. The values that build the key must therefore match those
 * handed to the cache when storing. The free functions at the end choose the encoder profile for
 * clips and build a file's metadata text.
 */
#include "transfers/hosted/HostedMediaPreparer.h"

#include "core/crypto/Crypto.h"
#include "core/files/PathHelpers.h"
#include "core/text/ColourMath.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "core/text/TextFormat.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/dispatch/DBDispatch.h"
#include "database/files/LocalPathFrontEnd.h"
#include "database/media/MediaFileCache.h"
#include "database/tables/Tables.h"
#include "database/thumbnails/ThumbnailCmds.h"
#include "imaging/LiveImageDecoder.h"
#include "imaging/LiveImageEncoder.h"
#include "imaging/LiveImageObject.h"
#include "imaging/thumbnails/GrItem.h"
#include "imaging/thumbnails/ThumbnailComposer.h"
#include "media/graphs/EncoderProfile.h"
#include "media/graphs/RunTranscoder.h"
#include "platform/image/Bitmap32.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>
#include <utility>

namespace {

// JPEG quality of plain pictures, which are encoded once and stored as they are.
constexpr int kThumbQuality = 70;
constexpr int kOverlaidQuality = 95;
// Only a request for exactly this size, unturned, can be served from the thumbnail in the
// database.
constexpr int kStoredThumbSide = 96;
// The strip's right copy is a pixel narrower than its left one.
constexpr int kRightStripWidth = 11;
// The badge is drawn 2 pixels larger than it is, in the bottom right corner.
constexpr int kBadgeGrowth = 2;

// A hit needs both the result 1 and a path. The path is cleared first, so a value left by an
// earlier lookup cannot pass for one.
bool FindCached(const std::string& fileGuid, const std::string& date, const std::string& key, std::string& path)
{
    path.clear();
    return MediaFileCache_FindCachedFile(fileGuid, date, key, path) == 1 && !path.empty();
}

// The digest that names a derived file towards the server.
std::string PreviewDescriptor(const std::string& fileGuid, const std::string& date, const std::string& key)
{
    // Joined without separators in this order; any change here gives the same derived file a
    // different descriptor.
    const std::string text = fileGuid + date + key;
    std::string hex;
    // An empty digest is the failure signal: PrepareVariant then leaves the variant out of the
    // entry.
    if (!ComputeMD5Hex(text.data(), text.size(), hex))
        hex.clear();
    return hex;
}

// A 32-bit copy of the overlay; empty when there is none.
Bitmap32 LoadOverlay(const BitmapResourceLoader& art, int resource)
{
    // A missing loader and a failed load both end as an empty bitmap, which StoreOverlaidThumb
    // refuses, so no thumbnail is cached without its overlay.
    Bitmap32 overlay;
    if (!art || !art(resource, overlay))
        overlay.Clear();
    overlay.SetHasAlpha(false); // pasted opaque
    return overlay;
}

// The strip repeated down to `height` rows: only rows of the strip are read.
bool TileStrip(const Bitmap32& strip, int height, Bitmap32& tiled)
{
    if (strip.IsEmpty() || !tiled.Create(strip.Width(), height))
        return false;
    // With a strip of 192 rows and a height of 250, row 192 copies strip row 0 again and row 249
    // copies row 57. Copying a whole stride relies on both bitmaps having the same width and so
    // the same row length.
    for (int y = 0; y < height; ++y)
        std::memcpy(tiled.Row(y), strip.Row(y % strip.Height()), strip.Stride());
    return true;
}

} // namespace

HostedMediaPreparer::HostedMediaPreparer(BitmapResourceLoader art) : m_art(std::move(art)) {}

// Stops at the first required variant that fails. Slots filled by earlier variants stay filled, so
// the entry is complete only when the result is 0.
int HostedMediaPreparer::PrepareFile(HostedUploadFileEntry& entry, const UploadCapacity& capacity) const
{
    CT_FileInfo record;
    if (entry[kEntryFileGuid].empty() || !DB_GetFileInfo(entry[kEntryFileGuid], &record)
        || record.FileGUID.GetValue().empty())
        return 3;
    const std::string type = record.ContentTypeFlag.GetValue();
    // This empty range makes the loop below run zero times for any other content type, which then
    // counts as success.
    int first = 0;
    int last = -1;
    // Each range is walked by number, so the variants of one content type must stay consecutive,
    // with these two as its ends.
    if (type == "0001") {
        first = HV_IT;
        last = HV_IL;
    } else if (type == "0003") {
        first = HV_VT;
        last = HV_VC;
    } else if (type == "0002") {
        first = HV_AT;
        last = HV_AC;
    }
    for (int variant = first; variant <= last; ++variant) {
        // Comes before the required test: a variant that is not offered cannot fail the file, even
        // a required one.
        if (!IsHostedVariantOffered(capacity, variant))
            continue;
        if (PrepareVariant(entry, record, capacity, variant) != 0 && IsHostedVariantRequired(variant))
            return 3;
    }
    return 0;
}

// The two numbers are width and height for an image, or bitrate and longest running time in
// milliseconds for a clip. A variant with neither keeps the result 3. The entry is written only
// once path and descriptor both exist, so a failure leaves its fields untouched.
int HostedMediaPreparer::PrepareVariant(HostedUploadFileEntry& entry, const CT_FileInfo& record,
                                        const UploadCapacity& capacity, int variant) const
{
    std::string key;
    std::string path;
    int first = 0;
    int second = 0;
    int result = 3;
    if (HostedVariantSize(capacity, variant, first, second))
        result = PreparePicture(record, variant, first, second, key, path);
    else if (HostedVariantClip(capacity, variant, first, second))
        result = PrepareClip(record, variant, first, second, key, path);
    if (result != 0 || path.empty())
        return 3;
    const std::string descriptor = PreviewDescriptor(record.FileGUID.GetValue(), record.Date.GetValue(), key);
    if (descriptor.empty())
        return 3;
    // Paths and descriptors each have their own block in the entry, indexed by the variant number.
    const auto slot = static_cast<std::size_t>(variant);
    entry[kEntryContentType] = record.ContentTypeFlag.GetValue();
    entry[kEntryPath + slot] = path;
    entry[kEntryDescriptor + slot] = descriptor;
    return 0;
}

int HostedMediaPreparer::PreparePicture(const CT_FileInfo& record, int variant, int width, int height,
                                        std::string& key, std::string& path) const
{
    const std::string guid = record.FileGUID.GetValue();
    const std::string date = record.Date.GetValue();
    // Relies on the picture variants being numbered before those of video and sound. Rotation
    // applies to pictures only; the overlaid thumbnails are stored with rotation 0, which the key
    // must match.
    const bool picture = variant <= HV_IL;
    const int rotation = picture ? NormalizeAngle(record.Rotation.GetValue()) : 0;
    const char* transformation = CLiveImageDecoder::kNoTransformation;
    if (variant == HV_VT)
        transformation = kFilmStripId;
    else if (variant == HV_AT)
        transformation = kMusicBadgeId;
    MediaFileCache_MakeImageKey(key, width, height, rotation, transformation);
    if (FindCached(guid, date, key, path))
        return 0;

    // The stored thumbnail is the picture at 96 x 96 unturned: it saves
    // decoding the file again.
    if (variant == HV_IT && rotation == 0 && width == kStoredThumbSide && height == kStoredThumbSide) {
        std::vector<std::uint8_t> bytes;
        CGetDBThumbFromFileGuidCmd read(guid, &bytes);
        // A failed command ends the variant, while an empty thumbnail, or one the cache does not
        // take, falls through to decoding the file.
        if (!RunDbCommandNow(read))
            return 3;
        if (!bytes.empty()
            && MediaFileCache_AddImage(guid, date, static_cast<int>(bytes.size()),
                                       reinterpret_cast<const char*>(bytes.data()), width, height, 0, transformation,
                                       true) == 1
            && FindCached(guid, date, key, path))
            return 0;
    }

    bool made = false;
    if (variant == HV_VT)
        made = MakeFilmStripThumb(guid, date, width, height);
    else if (variant == HV_AT)
        made = MakeMusicBadgeThumb(guid, date, width, height);
    else
        made = EncodePictureToCache(guid, date, transformation, width, height, rotation);
    return made && FindCached(guid, date, key, path) ? 0 : 3;
}

int HostedMediaPreparer::PrepareClip(const CT_FileInfo& record, int variant, int bitrate, int maxRunningTimeMs,
                                     std::string& key, std::string& path) const
{
    const std::string guid = record.FileGUID.GetValue();
    const std::string date = record.Date.GetValue();
    // The key holds the chosen profile, not the bitrate, so two bitrates that lead to the same
    // profile share one cached clip.
    const int profileIndex = variant == HV_VC ? ChooseVideoProfile(bitrate) : ChooseAudioProfile(bitrate);
    const std::string profileText = std::to_string(profileIndex);
    MediaFileCache_MakeStreamKey(key, profileText, maxRunningTimeMs);
    if (MediaFileCache_GetFilePath(guid, date, key, path) == 1 && FindCached(guid, date, key, path))
        return 0;

    std::string source;
    std::error_code error;
    if (!DB_GetFilenameFromGuid(guid, source) || source.empty() || !std::filesystem::is_regular_file(source, error))
        return 3;
    const EncoderProfile* profile = GetEncoderProfile(static_cast<unsigned>(profileIndex));
    std::string target;
    // The profile is tested first, so no temporary file is made when there is none to encode with.
    if (!profile || MakeTempFileName(target, "med", true) == 0)
        return 3;
    // 100-ns units: an hour of them is past 32 bits.
    const std::int64_t length = std::int64_t{maxRunningTimeMs} * 10'000;
    bool stored = false;
    // A negative result means the transcoding failed. Either way control reaches the removal
    // below, so the temporary file does not stay behind.
    if (RunTranscoder(source, target, *profile, length, true, nullptr) >= 0) {
        const int added = variant == HV_VC
                              ? MediaFileCache_AddVideo(guid, date, target, profileText, maxRunningTimeMs, true)
                              : MediaFileCache_AddAudio(guid, date, target, profileText, maxRunningTimeMs, true);
        stored = added == 1 && FindCached(guid, date, key, path);
    }
    std::filesystem::remove(target, error); // gone already when the cache took it
    return stored ? 0 : 3;
}

bool HostedMediaPreparer::EncodePictureToCache(const std::string& fileGuid, const std::string& date,
                                               const std::string& transformation, int width, int height,
                                               int rotation) const
{
    std::string path;
    if (!DB_GetFilenameFromGuid(fileGuid, path) || path.empty())
        return false;
    const std::unique_ptr<CLiveImageObject> picture =
        CLiveImageDecoder().DecodeToJpeg(path, transformation, width, height, 0, kThumbQuality, rotation, 0);
    if (!picture || !picture->HasData())
        return false;
    // Stored under the requested width and height, not the decoded picture's own, because the
    // caller's key is built from the requested ones.
    return MediaFileCache_AddImage(fileGuid, date, picture->GetSize(), static_cast<const char*>(picture->GetData()),
                                   width, height, rotation, transformation, true)
           == 1;
}

bool HostedMediaPreparer::MakeFilmStripThumb(const std::string& fileGuid, const std::string& date, int width,
                                             int height) const
{
    return StoreOverlaidThumb(fileGuid, date, width, height, kFilmStripId, kFilmStripResource);
}

bool HostedMediaPreparer::MakeMusicBadgeThumb(const std::string& fileGuid, const std::string& date, int width,
                                              int height) const
{
    return StoreOverlaidThumb(fileGuid, date, width, height, kMusicBadgeId, kMusicBadgeResource);
}

bool HostedMediaPreparer::StoreOverlaidThumb(const std::string& fileGuid, const std::string& date, int width,
                                             int height, const std::string& transformation, int resource) const
{
    std::string path;
    if (!DB_GetFilenameFromGuid(fileGuid, path) || path.empty())
        return false;
    // Quality 100 because this JPEG is only an intermediate: its pixels are encoded again once the
    // overlay is on them.
    const std::unique_ptr<CLiveImageObject> picture =
        CLiveImageDecoder().DecodeToJpeg(path, transformation, width, height, 0, 100, 0, 0);
    Bitmap32* bitmap = picture ? picture->GetBitmap() : nullptr;
    const Bitmap32 overlay = LoadOverlay(m_art, resource);
    if (!bitmap || bitmap->IsEmpty() || overlay.IsEmpty())
        return false;
    // The bitmap's real size places the overlay; the requested size is still what the cache entry
    // is stored under.
    const int w = bitmap->Width();
    const int h = bitmap->Height();
    if (resource == kFilmStripResource) {
        Bitmap32 strip;
        if (!TileStrip(overlay, h, strip))
            return false;
        PasteBitmap(*bitmap, GrRect{0, 0, strip.Width(), h}, strip, 255);
        // Right and bottom edges are exclusive: on a bitmap 96 wide the left copy covers columns 0
        // to 11 and this one 85 to 95.
        PasteBitmap(*bitmap, GrRect{w - kRightStripWidth, 0, w, h}, strip, 255);
    } else {
        // For an 18 x 18 badge on a 96 x 96 bitmap the rectangle runs from 76 to 96 both ways,
        // which is 20 pixels.
        PasteBitmap(*bitmap,
                    GrRect{w - overlay.Width() - kBadgeGrowth, h - overlay.Height() - kBadgeGrowth, w, h}, overlay,
                    255);
    }
    std::size_t length = 0;
    const MallocBytes bytes = CLiveImageEncoder().EncodeJpeg(*bitmap, length, kOverlaidQuality);
    if (!bytes || length == 0)
        return false;
    return MediaFileCache_AddImage(fileGuid, date, static_cast<std::int64_t>(length),
                                   reinterpret_cast<const char*>(bytes.get()), width, height, 0, transformation, true)
           == 1;
}

// Keeps the last profile that fits, so the table must run from small to large. If the totals were
// 100000, 300000 and 700000, a bitrate of 500000 would give index 1. The sum is taken in 64 bits
// so that it cannot overflow. When none fits, profile 0 is returned although it exceeds the
// bitrate.
int ChooseVideoProfile(int bitrate)
{
    int result = 0;
    for (unsigned i = 0; i < kEncoderProfileCount; ++i) {
        const EncoderProfile* profile = GetEncoderProfile(i);
        if (profile && std::int64_t{bitrate} >= std::int64_t{profile->videoBitrate} + profile->audioBitrate)
            result = static_cast<int>(i);
    }
    return result;
}

// The video bitrate plays no part here. Where several profiles share an audio bitrate that fits,
// the last of them wins.
int ChooseAudioProfile(int bitrate)
{
    int result = 0;
    for (unsigned i = 0; i < kEncoderProfileCount; ++i) {
        const EncoderProfile* profile = GetEncoderProfile(i);
        if (profile && bitrate >= profile->audioBitrate)
            result = static_cast<int>(i);
    }
    return result;
}

std::string MakeMetadataText(const CT_FileInfo* record)
{
    if (!record)
        return {};
    const std::string type = record->ContentTypeFlag.GetValue();
    const auto bitrate = static_cast<std::uint32_t>(record->MediaBitrate.GetValue());
    const auto duration = static_cast<std::uint32_t>(record->MediaDuration.GetValue());
    std::string description;
    bool formatted = true;
    // The temporaries behind c_str() live until the whole LoadFormatString call has returned, so
    // the pointers stay valid while it formats.
    if (type == "0001")
        formatted = LoadFormatString(description, IDS_HOSTED_PICTURE_INFO, record->ResX.GetValue(),
                                     record->ResY.GetValue());
    else if (type == "0003")
        formatted = LoadFormatString(description, IDS_HOSTED_VIDEO_INFO, record->ResX.GetValue(),
                                     record->ResY.GetValue(), FormatBitrate(bitrate).c_str(),
                                     FormatDuration(duration).c_str());
    else if (type == "0002")
        formatted = LoadFormatString(description, IDS_HOSTED_AUDIO_INFO, FormatBitrate(bitrate).c_str(),
                                     FormatDuration(duration).c_str());
    // Drops whatever a failed format left behind; the name and an empty pair of quotes are still
    // returned.
    if (!formatted)
        description.clear();
    return LoadStringResource(IDS_HOSTED_INFO_NAME).value_or(std::string()) + "=\"" + description + "\"";
}
