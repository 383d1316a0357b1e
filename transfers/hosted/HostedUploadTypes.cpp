/*
 * Turns the server's capacity answer into plain limits and answers questions about the eight
 * upload variants. ReadUploadCapacity copies the numbers and sets a first flag for each variant,
 * and IsHostedVariantOffered later combines that flag with the bounds from the header. The codes
 * and the required mark come from one constant table indexed by variant number. Nothing here keeps
 * state between calls, as the capacity is passed in by the caller.
 */
#include "transfers/hosted/HostedUploadTypes.h"

#include "protocol/UploadCapacityMessages.h"

#include <memory>

namespace {

struct VariantInfo {
    const char* code;
    const char* typeCode;
    bool required;
};

// Rows must stay in the order of HostedVariant, since the enum value is the index: kVariants[4] is
// HV_VF with "VF". The type codes start again for pictures, video and audio, so "0001" alone does
// not identify a variant.
constexpr std::array<VariantInfo, kHostedVariantCount> kVariants{{
    {"IT", "0001", true},
    {"IS", "0002", true},
    {"IL", "0003", false},
    {"VT", "0001", true},
    {"VF", "0002", true},
    {"VC", "0003", false},
    {"AT", "0001", true},
    {"AC", "0002", true},
}};

// Copies a preview's size when the answer has one; offered when both sides
// are above 0.
template <class Preview>
void ReadSize(const std::unique_ptr<Preview>& preview, UploadCapacity& capacity, int variant, std::int32_t& width,
              std::int32_t& height)
{
    if (!preview || !preview->Size)
        return;
    // The numbers are stored even when they do not earn the flag, and the upper bound is not
    // applied yet: 9000 x 100 sets the flag, but IsHostedVariantOffered turns it down because 9000
    // exceeds 8192.
    width = preview->Size->x;
    height = preview->Size->y;
    capacity.offered[static_cast<std::size_t>(variant)] = width > 0 && height > 0 ? 1 : 0;
}

template <class Clip>
void ReadClip(const std::unique_ptr<Clip>& clip, UploadCapacity& capacity, int variant, std::int32_t& bitrate,
              std::int32_t& maxRunningTime)
{
    if (!clip)
        return;
    bitrate = clip->Bitrate;
    maxRunningTime = clip->MaxRunningTime;
    // The running time alone decides the flag. A bitrate of 0 passes here and is rejected in
    // IsHostedVariantOffered.
    capacity.offered[static_cast<std::size_t>(variant)] = maxRunningTime > 0 ? 1 : 0;
}

// Guards the table and the flag array against an index outside 0 to 7.
bool IsVariant(int variant)
{
    return variant >= 0 && variant < kHostedVariantCount;
}

} // namespace

const char* HostedVariantCode(int variant)
{
    return IsVariant(variant) ? kVariants[static_cast<std::size_t>(variant)].code : "";
}

const char* HostedVariantTypeCode(int variant)
{
    return IsVariant(variant) ? kVariants[static_cast<std::size_t>(variant)].typeCode : "";
}

bool IsHostedVariantRequired(int variant)
{
    return IsVariant(variant) && kVariants[static_cast<std::size_t>(variant)].required;
}

// Covers the six picture-like variants, and HostedVariantClip the remaining two, so a valid
// variant is answered by exactly one of them. On false, width and height are left as they were.
bool HostedVariantSize(const UploadCapacity& capacity, int variant, int& width, int& height)
{
    switch (variant) {
    case HV_IT: width = capacity.imageThumbWidth; height = capacity.imageThumbHeight; return true;
    case HV_IS: width = capacity.imageSmallPreviewWidth; height = capacity.imageSmallPreviewHeight; return true;
    case HV_IL: width = capacity.imageLargePreviewWidth; height = capacity.imageLargePreviewHeight; return true;
    case HV_VT: width = capacity.videoThumbWidth; height = capacity.videoThumbHeight; return true;
    case HV_VF: width = capacity.videoMultiFrameWidth; height = capacity.videoMultiFrameHeight; return true;
    case HV_AT: width = capacity.audioThumbWidth; height = capacity.audioThumbHeight; return true;
    default: return false;
    }
}

bool HostedVariantClip(const UploadCapacity& capacity, int variant, int& bitrate, int& maxRunningTimeMs)
{
    switch (variant) {
    case HV_VC: bitrate = capacity.videoClipBitrate; maxRunningTimeMs = capacity.videoClipMaxRunningTime; return true;
    case HV_AC: bitrate = capacity.audioClipBitrate; maxRunningTimeMs = capacity.audioClipMaxRunningTime; return true;
    default: return false;
    }
}

bool IsHostedVariantOffered(const UploadCapacity& capacity, int variant)
{
    if (!IsVariant(variant) || capacity.offered[static_cast<std::size_t>(variant)] == 0)
        return false;
    int first = 0;
    int second = 0;
    // The two numbers are width and height for a size variant, bitrate and running time for a
    // clip. A clip of 3600000 ms still passes and 3600001 does not; the bitrate has no upper
    // bound.
    if (HostedVariantSize(capacity, variant, first, second))
        return first > 0 && first <= kMaxHostedPictureSide && second > 0 && second <= kMaxHostedPictureSide;
    return HostedVariantClip(capacity, variant, first, second) && first > 0 && second > 0
           && second <= kMaxHostedRunningTimeMs;
}

int ReadUploadCapacity(const csm::GetUploadCapacityResponse& answer, UploadCapacity& capacity)
{
    capacity = UploadCapacity{};
    // An answer without picture limits is refused before anything is copied, so the caller is left
    // with all zeros.
    if (!answer.ImageUploadCapacity)
        return 1;
    capacity.privateAlbumsUsed = answer.PrivateAlbumsUsed;
    capacity.privateAlbumsRemaining = answer.PrivateAlbumsRemaining;
    capacity.publicAlbumsUsed = answer.PublicAlbumsUsed;
    capacity.publicAlbumsRemaining = answer.PublicAlbumsRemaining;
    capacity.allowedMediaPerAlbum = answer.AllowedMediaPerAlbum;
    capacity.numDaysHosted = answer.NumDaysHosted;
    const csm::ImageUploadCapacity& image = *answer.ImageUploadCapacity;
    ReadSize(image.ImageThumb, capacity, HV_IT, capacity.imageThumbWidth, capacity.imageThumbHeight);
    ReadSize(image.ImageSmallPreview, capacity, HV_IS, capacity.imageSmallPreviewWidth,
             capacity.imageSmallPreviewHeight);
    ReadSize(image.ImageLargePreview, capacity, HV_IL, capacity.imageLargePreviewWidth,
             capacity.imageLargePreviewHeight);
    // A missing video or audio section leaves its flags at 0. Both kinds have required variants,
    // so the loop at the end then returns 1.
    if (const auto& video = answer.VideoUploadCapacity) {
        ReadSize(video->VideoThumb, capacity, HV_VT, capacity.videoThumbWidth, capacity.videoThumbHeight);
        ReadSize(video->VideoMultiFramePreview, capacity, HV_VF, capacity.videoMultiFrameWidth,
                 capacity.videoMultiFrameHeight);
        ReadClip(video->VideoClip, capacity, HV_VC, capacity.videoClipBitrate, capacity.videoClipMaxRunningTime);
    }
    if (const auto& audio = answer.AudioUploadCapacity) {
        ReadSize(audio->AudioThumb, capacity, HV_AT, capacity.audioThumbWidth, capacity.audioThumbHeight);
        ReadClip(audio->AudioClip, capacity, HV_AC, capacity.audioClipBitrate, capacity.audioClipMaxRunningTime);
    }
    // Checked after all the copying, so on 1 the capacity still holds the album numbers and the
    // limits that were present. A missing HV_IL or HV_VC does not matter here.
    for (int variant = 0; variant < kHostedVariantCount; ++variant)
        if (IsHostedVariantRequired(variant) && !IsHostedVariantOffered(capacity, variant))
            return 1;
    return 0;
}
