#pragma once

#include <cstddef>
#include <cstdint>

enum EncoderProfile_VideoCodec : std::int32_t { EPVC_Uncompressed = 0, EPVC_Zepa = 1 };
enum EncoderProfile_VideoQuality : std::int32_t { EPVQ_Fast = 0, EPVQ_Normal = 1, EPVQ_High = 2 };
enum EncoderProfile_AudioCodec : std::int32_t { EPAC_Uncompressed = 0, EPAC_MP3 = 1, EPAC_WMA = 2 };

// The settings of one transcoding or streaming job. It crosses to the
// transcoder process as nine little-endian 32-bit fields in this order.
struct EncoderProfile {
    EncoderProfile_VideoCodec videoCodec;
    EncoderProfile_VideoQuality videoQuality;
    std::int32_t videoBitrate;   // bits per second
    std::int32_t maxVideoWidth;
    std::int32_t maxVideoHeight;
    std::int32_t multipass;      // 0 one pass, else two
    EncoderProfile_AudioCodec audioCodec;
    std::int32_t audioBitrate;   // bits per second
    std::int32_t audioChannels;
};

// The layout the transcoder's contract fixes: 36 bytes, no padding.
static_assert(sizeof(EncoderProfile) == 36);
static_assert(offsetof(EncoderProfile, videoBitrate) == 8 && offsetof(EncoderProfile, multipass) == 20
              && offsetof(EncoderProfile, audioChannels) == 32);

inline constexpr unsigned kEncoderProfileCount = 5;

// The built-in profile of the index (0 to 4, rising bitrates; 4 is
// uncompressed), or null for a larger index.
const EncoderProfile* GetEncoderProfile(unsigned index);
