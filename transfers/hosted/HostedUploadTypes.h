#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace csm {
class GetUploadCapacityResponse;
}

// The derived files a hosted upload may send for each media file, in index
// order: picture thumbnail, small and large preview; video thumbnail,
// multi-frame preview and clip; audio thumbnail and clip.
enum HostedVariant : int { HV_IT = 0, HV_IS, HV_IL, HV_VT, HV_VF, HV_VC, HV_AT, HV_AC };
inline constexpr int kHostedVariantCount = 8;

// The code that names a variant towards the server ("IT", ...).
const char* HostedVariantCode(int variant);
// The media-details type code of a variant ("0001" to "0003").
const char* HostedVariantTypeCode(int variant);
// Whether a file whose variant cannot be made fails the upload: all but the
// large picture preview and the video clip, which are skipped.
bool IsHostedVariantRequired(int variant);

// One file of an upload: [0] the content type code, [1] the file GUID,
// [2 + v] the prepared file's path, [10 + v] its preview descriptor and
// [18 + v] the item id the server asked for.
using HostedUploadFileEntry = std::array<std::string, 26>;
inline constexpr int kEntryContentType = 0;
inline constexpr int kEntryFileGuid = 1;
inline constexpr int kEntryPath = 2;
inline constexpr int kEntryDescriptor = 10;
inline constexpr int kEntryItemId = 18;

// The server's limits for hosted albums, 30 words in the order the sharing
// UI copies them. Sizes in pixels, bitrates in bits per second, running
// times in milliseconds.
struct UploadCapacity {
    std::int32_t privateAlbumsUsed = 0;
    std::int32_t privateAlbumsRemaining = 0;
    std::int32_t publicAlbumsUsed = 0;
    std::int32_t publicAlbumsRemaining = 0;
    std::int32_t allowedMediaPerAlbum = 0;
    std::int32_t numDaysHosted = 0;
    std::array<std::int32_t, kHostedVariantCount> offered{}; // 1 when the server takes the variant
    std::int32_t imageThumbWidth = 0;
    std::int32_t imageThumbHeight = 0;
    std::int32_t imageSmallPreviewWidth = 0;
    std::int32_t imageSmallPreviewHeight = 0;
    std::int32_t imageLargePreviewWidth = 0;
    std::int32_t imageLargePreviewHeight = 0;
    std::int32_t videoThumbWidth = 0;
    std::int32_t videoThumbHeight = 0;
    std::int32_t videoMultiFrameWidth = 0;
    std::int32_t videoMultiFrameHeight = 0;
    std::int32_t videoClipBitrate = 0;
    std::int32_t videoClipMaxRunningTime = 0;
    std::int32_t audioThumbWidth = 0;
    std::int32_t audioThumbHeight = 0;
    std::int32_t audioClipMaxRunningTime = 0;
    std::int32_t audioClipBitrate = 0;
};
static_assert(sizeof(UploadCapacity) == 30 * sizeof(std::int32_t));

// The server's numbers are taken only within these bounds; a variant whose
// numbers fall outside counts as not offered.
inline constexpr int kMaxHostedPictureSide = 8192;
inline constexpr int kMaxHostedRunningTimeMs = 60 * 60 * 1000;

// The picture size of a thumbnail or preview variant; false for a clip.
bool HostedVariantSize(const UploadCapacity& capacity, int variant, int& width, int& height);
// The bitrate and maximum running time of a clip variant; false otherwise.
bool HostedVariantClip(const UploadCapacity& capacity, int variant, int& bitrate, int& maxRunningTimeMs);
// The server offers the variant and its numbers are within bounds.
bool IsHostedVariantOffered(const UploadCapacity& capacity, int variant);

// Fills the capacity from the server's answer (zeroed first): the album
// numbers, each preview size and clip limit present, and the flag of each
// variant the answer offers. 0 when the answer offers every required variant
// within bounds (the large preview and the video clip may be missing), else 1,
// also for an answer without its picture capacity.
int ReadUploadCapacity(const csm::GetUploadCapacityResponse& answer, UploadCapacity& capacity);
