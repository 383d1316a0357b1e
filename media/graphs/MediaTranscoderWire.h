#pragma once

#include "media/graphs/EncoderProfile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What the transcoder's proxy and stub say to each other over the local
// server channel. The creator sends kCreate (the interface id) and gets
// kCreateReply (an HRESULT); kCall carries TranscodeMediaFile and is answered
// by kReturn, before which the server may send kSetProgress (the 8-byte
// record) or kCancel, each answered by kCallbackReply; kRelease lets go of
// the object.
namespace transcoder_wire {

enum Kind : std::uint32_t {
    kCreate = 1,
    kCreateReply = 2,
    kCall = 3,
    kReturn = 4,
    kSetProgress = 5,
    kCancel = 6,
    kCallbackReply = 7,
    kRelease = 8,
};

// Paths longer than this are refused on both sides.
inline constexpr std::size_t kMaxPathBytes = 16 * 1024;

// The arguments of TranscodeMediaFile: UTF-8 paths (absent for a null
// pointer), the profile by value (absent for a null pointer), the length,
// the flag and whether a handler was given.
struct TranscodeCall {
    std::optional<std::string> source;
    std::optional<std::string> target;
    std::optional<EncoderProfile> profile;
    std::int64_t length = -1;
    std::int32_t optimizeForStream = 0;
    bool hasHandler = false;
};

std::string EncodeCall(const TranscodeCall& call);
// False for a payload that is short, long or out of bounds.
[[nodiscard]] bool DecodeCall(std::string_view payload, TranscodeCall& call);

std::string EncodeResult(std::int32_t hr);
[[nodiscard]] bool DecodeResult(std::string_view payload, std::int32_t& hr);

} // namespace transcoder_wire
