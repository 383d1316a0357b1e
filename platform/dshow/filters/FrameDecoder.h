#pragma once

#include "platform/dshow/MediaType.h"

#include <memory>

namespace platform {

// One decoded frame written into a caller's buffer.
struct DecodedFrame {
    LONG length = 0;
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0; // 0 when unknown
};

// A libavcodec decoder from a compressed media type to 4:2:0 planar or
// bottom-up RGB32 video, or to interleaved 16-bit PCM (at most two
// channels: more are mixed down).
class FrameDecoder {
public:
    // How a video's decoding is spread over threads. Frames: several frames
    // side by side, the fastest, but a frame comes out only once as many
    // later blocks as there are threads went in. Slices: each frame comes
    // out for its own block, its parts decoded side by side where the codec
    // allows.
    enum class Threading { Frames, Slices };

    FrameDecoder();
    ~FrameDecoder();
    FrameDecoder(const FrameDecoder&) = delete;
    FrameDecoder& operator=(const FrameDecoder&) = delete;

    // Whether libavcodec decodes the type (the codec comes from its code,
    // or is `codecOverride`, an AVCodecID, when not 0).
    static bool CanDecode(const AM_MEDIA_TYPE& type, int codecOverride = 0);

    HRESULT Open(const AM_MEDIA_TYPE& input, int codecOverride = 0);
    // Opens the decoder again for the threading (Frames when opened); the
    // output type chosen stays.
    HRESULT SetThreading(Threading threading);
    // How this process decodes the video of a file (not a live one): Frames
    // unless set. A decode worker sets Slices: it takes a frame or two for a
    // picture, under a memory limit that a frame held for each of the
    // machine's threads overruns.
    static void SetFileThreading(Threading threading);
    static Threading FileThreading();
    bool IsVideo() const;
    // The output types in order of preference: video offers 4:2:0 first.
    int OutputTypeCount() const;
    void OutputType(int position, CMediaType* type) const;
    HRESULT SetOutputType(const AM_MEDIA_TYPE& type);
    // The largest frame written, in bytes.
    LONG OutputSize() const;

    // Hands over one compressed block; null data drains the decoder.
    HRESULT Send(const BYTE* data, LONG length, bool hasStart, REFERENCE_TIME start);
    // S_OK with a frame, S_FALSE when the decoder needs more input (or has
    // drained), an error for a bad stream.
    HRESULT Receive(BYTE* buffer, LONG size, DecodedFrame& frame);
    // Forgets what it holds (a seek).
    void Flush();

private:
    HRESULT OpenCodec(const AM_MEDIA_TYPE& input, int codecOverride);

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace platform
