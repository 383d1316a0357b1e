#include "transfers/hosted/HostedUploadTypes.h"

namespace {

struct VariantInfo {
    const char* code;
    const char* typeCode;
    bool required;
};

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
    if (HostedVariantSize(capacity, variant, first, second))
        return first > 0 && first <= kMaxHostedPictureSide && second > 0 && second <= kMaxHostedPictureSide;
    return HostedVariantClip(capacity, variant, first, second) && first > 0 && second > 0
           && second <= kMaxHostedRunningTimeMs;
}
