/*
 * Turns the transcode arguments and HRESULTs into byte strings and back. The fields carry no tags:
 * encoder and decoder must keep the same order and widths, and a change to one needs the same
 * change in the other. Decoding succeeds only when the payload is used up exactly.
 */
#include "media/graphs/MediaTranscoderWire.h"

#include "platform/com/LocalServerChannel.h"

using platform::WireReader;
using platform::WireWriter;

namespace transcoder_wire {

namespace {

// Stands in the place of a path's byte count. It lies far above kMaxPathBytes, so no accepted
// length can equal it.
constexpr std::uint32_t kAbsent = 0xFFFFFFFFu;

// An empty path is still written as text, of length 0, so the reader can tell it from an absent
// one.
void WritePath(WireWriter& out, const std::optional<std::string>& path)
{
    if (path)
        out.Text(*path);
    else
        out.U32(kAbsent);
}

bool ReadPath(WireReader& in, std::optional<std::string>& path)
{
    std::uint32_t size = 0;
    if (!in.U32(size))
        return false;
    if (size == kAbsent) {
        path.reset();
        return true;
    }
    std::string_view bytes;
    // The size comes from the other process, so it is held to the limit before the bytes are read.
    if (size > kMaxPathBytes || !in.Bytes(size, bytes))
        return false;
    // Copies the bytes into a string of its own, as the view does not own them.
    path.emplace(bytes);
    return true;
}

} // namespace

std::string EncodeCall(const TranscodeCall& call)
{
    WireWriter out;
    WritePath(out, call.source);
    WritePath(out, call.target);
    out.U32(call.profile ? 1 : 0);
    // An absent profile is still written as nine default fields. The layout thus stays fixed, and
    // the flag before it tells the reader whether to use them.
    const EncoderProfile profile = call.profile.value_or(EncoderProfile{});
    for (std::int32_t field : {static_cast<std::int32_t>(profile.videoCodec),
                               static_cast<std::int32_t>(profile.videoQuality), profile.videoBitrate,
                               profile.maxVideoWidth, profile.maxVideoHeight, profile.multipass,
                               static_cast<std::int32_t>(profile.audioCodec), profile.audioBitrate,
                               profile.audioChannels})
        out.I32(field);
    out.I64(call.length);
    out.I32(call.optimizeForStream);
    out.U32(call.hasHandler ? 1 : 0);
    return out.Data();
}

bool DecodeCall(std::string_view payload, TranscodeCall& call)
{
    WireReader in(payload);
    std::uint32_t hasProfile = 0;
    std::int32_t fields[9] = {};
    // Flags must be 0 or 1; a 2 fails the decode. The paths are stored as they are read, so after
    // a false return the call may be partly filled and must not be used.
    if (!ReadPath(in, call.source) || !ReadPath(in, call.target) || !in.U32(hasProfile) || hasProfile > 1)
        return false;
    for (std::int32_t& field : fields)
        if (!in.I32(field))
            return false;
    std::uint32_t hasHandler = 0;
    if (!in.I64(call.length) || !in.I32(call.optimizeForStream) || !in.U32(hasHandler) || hasHandler > 1
        || !in.AtEnd())
        return false;
    // The indexes follow the order in EncodeCall: 0, 1 and 6 are the enums, the others plain
    // integers.
    if (hasProfile)
        call.profile = EncoderProfile{static_cast<EncoderProfile_VideoCodec>(fields[0]),
                                      static_cast<EncoderProfile_VideoQuality>(fields[1]),
                                      fields[2],
                                      fields[3],
                                      fields[4],
                                      fields[5],
                                      static_cast<EncoderProfile_AudioCodec>(fields[6]),
                                      fields[7],
                                      fields[8]};
    else
        call.profile.reset();
    call.hasHandler = hasHandler != 0;
    return true;
}

std::string EncodeResult(std::int32_t hr)
{
    WireWriter out;
    out.I32(hr);
    return out.Data();
}

bool DecodeResult(std::string_view payload, std::int32_t& hr)
{
    // Exactly four bytes are accepted. On a short payload the caller must not rely on hr.
    WireReader in(payload);
    return in.I32(hr) && in.AtEnd();
}

} // namespace transcoder_wire
