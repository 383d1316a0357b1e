#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The maker's video encoder takes its settings as one 1744-byte record:
// 32-bit little-endian integers, 8-byte IEEE doubles and inline zero-ended
// texts at fixed offsets. The program writes it (media/graphs) and the
// encoder reads it; both go through these accessors.
namespace platform {

inline constexpr std::size_t kVideoEncoderRecordSize = 1744;
using VideoEncoderRecord = std::array<std::uint8_t, kVideoEncoderRecordSize>;

namespace VideoEncoderField {
inline constexpr std::size_t kPassMode = 8;
inline constexpr std::size_t kBitrate = 12;
inline constexpr std::size_t kLogPathSlot1 = 72;
inline constexpr std::size_t kLogPathSlot2 = 76;
inline constexpr std::size_t kQuality = 88;
inline constexpr std::size_t kResize = 264;
inline constexpr std::size_t kOutputWidth = 268;
inline constexpr std::size_t kOutputHeight = 272;
inline constexpr std::size_t kLogPath = 460;
// The inline log path runs up to the next text field.
inline constexpr std::size_t kLogPathEnd = 1228;
} // namespace VideoEncoderField

std::int32_t GetRecordInt(const VideoEncoderRecord& record, std::size_t offset);
void SetRecordInt(VideoEncoderRecord& record, std::size_t offset, std::int32_t value);
double GetRecordDouble(const VideoEncoderRecord& record, std::size_t offset);
void SetRecordDouble(VideoEncoderRecord& record, std::size_t offset, double value);
// Writes the text and its terminating zero; false (nothing written) when it
// does not fit before `end`.
bool SetRecordText(VideoEncoderRecord& record, std::size_t offset, std::string_view text, std::size_t end);
// The zero-ended text at `offset`, cut at `end` when it has no zero before.
std::string GetRecordText(const VideoEncoderRecord& record, std::size_t offset, std::size_t end);

} // namespace platform
