/*
 * Keeps the built-in profiles in a constant table and hands out pointers into it, so callers must
 * not free them.
 */
#include "media/graphs/EncoderProfile.h"

#include <array>

namespace {

constexpr std::array<EncoderProfile, kEncoderProfileCount> kProfiles {{
    {EPVC_Zepa, EPVQ_Normal, 130000, 150, 150, 0, EPAC_MP3, 24000, 1},
    {EPVC_Zepa, EPVQ_Normal, 300000, 320, 320, 0, EPAC_MP3, 48000, 1},
    {EPVC_Zepa, EPVQ_Normal, 425000, 400, 400, 0, EPAC_MP3, 80000, 1},
    {EPVC_Zepa, EPVQ_Normal, 650000, 500, 500, 0, EPAC_MP3, 96000, 1},
    {EPVC_Uncompressed, EPVQ_Normal, 0x3FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0, EPAC_Uncompressed, 0x3FFFFFFF, 0x7FFFFFFF},
}};

} // namespace

const EncoderProfile* GetEncoderProfile(unsigned index)
{
    // The index is unsigned, so a negative number converts to a huge one and also gives null.
    return index < kProfiles.size() ? &kProfiles[index] : nullptr;
}
