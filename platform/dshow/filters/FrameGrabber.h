#pragma once

#include "platform/dshow/BaseRenderer.h"

#include <condition_variable>
#include <mutex>
#include <vector>

namespace platform {

// The media detector's end of a video stream: a renderer of 4:2:0 planar or
// RGB32 frames that keeps a copy of the first frame of the first segment that
// starts after Arm (a seek flushes and starts a new segment, so frames still
// on their way from before the seek are not taken). The graph pauses on that
// frame (a renderer holds its first sample while paused).
class FrameGrabber : public CBaseRenderer {
public:
    struct Frame {
        GUID subtype = GUID_NULL;
        LONG width = 0;
        LONG height = 0;
        std::vector<BYTE> data;
    };

    FrameGrabber();

    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT SetMediaType(const CMediaType* type) override;
    HRESULT Receive(IMediaSample* sample) override;
    HRESULT EndOfStream() override;
    HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;
    HRESULT DoRenderSample(IMediaSample*) override { return S_OK; }

    // Forgets the frame kept and waits for the next one.
    void Arm();
    // Waits (at most `timeoutMs`) for the frame after Arm: S_OK with the
    // frame, VFW_E_NOT_FOUND when the stream ended first, VFW_E_TIMEOUT.
    HRESULT Wait(LONG timeoutMs, Frame* frame);

private:
    std::mutex m_frameLock;
    std::condition_variable m_frameChanged;
    Frame m_format; // subtype and size of the connection
    Frame m_frame;
    bool m_armed = false;
    bool m_segmentStarted = false; // a segment began since Arm
    bool m_got = false;
    bool m_ended = false;
};

} // namespace platform
