#pragma once

#include "platform/dshow/MediaTimeSeeking.h"
#include "platform/dshow/SourceStream.h"

#include <cstdint>
#include <mutex>

namespace spindle {

class Mp3SourceFilter;

// "Spindle", the MP3 source's one output pin: one whole frame per sample,
// stamped with the frame's times from the index, less the segment start. A
// start or seek delivers first the frame that holds the position, flagged a
// discontinuity. Its seeking moves the pin itself; the pin lock guards the
// position, the last frame delivered and the discontinuity flag.
class Mp3FrameStream : public platform::CSourceStream, public platform::CMediaTimeSeeking {
public:
    DECLARE_IUNKNOWN
    // No end known until the index is built.
    static constexpr platform::LONGLONG kUnknownDuration = 0x3FFFFFFFFFFFFFFF;
    static constexpr platform::LONG kBuffers = 5;

    explicit Mp3FrameStream(Mp3SourceFilter* filter);
    ~Mp3FrameStream() override;

    platform::HRESULT NonDelegatingQueryInterface(platform::REFIID iid, void** object) override;
    platform::HRESULT GetMediaType(int position, platform::CMediaType* type) override;
    platform::HRESULT DecideBufferSize(platform::IMemAllocator* allocator,
                                       platform::ALLOCATOR_PROPERTIES* request) override;
    platform::HRESULT FillBuffer(platform::IMediaSample* sample) override;
    platform::HRESULT OnThreadStartPlay() override;

    platform::HRESULT GetCapabilities(platform::DWORD* capabilities) override;
    platform::HRESULT GetDuration(platform::LONGLONG* duration) override;
    platform::HRESULT GetStopPosition(platform::LONGLONG* stop) override;
    platform::HRESULT GetCurrentPosition(platform::LONGLONG* current) override;
    platform::HRESULT SetPositions(platform::LONGLONG* current, platform::DWORD currentFlags, platform::LONGLONG* stop,
                                   platform::DWORD stopFlags) override;
    platform::HRESULT GetPositions(platform::LONGLONG* current, platform::LONGLONG* stop) override;
    platform::HRESULT GetAvailable(platform::LONGLONG* earliest, platform::LONGLONG* latest) override;

private:
    Mp3SourceFilter* m_source;
    std::mutex m_pinLock;
    platform::LONGLONG m_duration = kUnknownDuration;
    platform::LONGLONG m_start = 0; // the segment start, where the last seek went
    platform::LONGLONG m_stop = kUnknownDuration;
    platform::LONGLONG m_position = 0;
    std::int64_t m_frame = -1; // the last frame delivered
    bool m_discontinuity = true;
};

} // namespace spindle
