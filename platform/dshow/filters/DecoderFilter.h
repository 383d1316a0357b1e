#pragma once

#include "platform/dshow/TransformFilter.h"
#include "platform/dshow/filters/FrameDecoder.h"

#include <functional>

namespace platform {

// A system decoder over libavcodec: compressed video to 4:2:0 planar (first)
// or RGB32, compressed audio to 16-bit PCM. Each input block may give any
// number of output samples; frames that start before the segment (the
// pre-roll of a seek) are dropped. The first sample after a flush or a
// discontinuity carries the discontinuity flag.
class DecoderFilter : public CTransformFilter {
public:
    // `accepts` narrows the input types beyond what libavcodec decodes;
    // `codecOverride` (an AVCodecID, 0 for none) names the codec of a code of
    // our own.
    DecoderFilter(const CLSID& clsid, std::function<bool(const CMediaType&)> accepts, int codecOverride = 0);

    HRESULT CheckInputType(const CMediaType* in) override;
    HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    HRESULT GetMediaType(int position, CMediaType* type) override;
    HRESULT SetMediaType(PIN_DIRECTION dir, const CMediaType* type) override;
    HRESULT Pause() override;
    HRESULT StartStreaming() override;

    HRESULT Receive(IMediaSample* sample) override;
    HRESULT EndOfStream() override;
    HRESULT EndFlush() override;

private:
    // Delivers every frame the decoder has ready.
    HRESULT DeliverFrames();

    std::function<bool(const CMediaType&)> m_accepts;
    int m_codecOverride;
    FrameDecoder m_decoder;
    bool m_discontinuity = true;
    // Whether a live source feeds the input, as found when the run began.
    bool m_liveInput = false;
};

} // namespace platform
