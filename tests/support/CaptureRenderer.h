#pragma once

#include "platform/dshow/BaseRenderer.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace tulk::test {

// A renderer that writes down what reaches it, in order: samples (with
// their times, flags, first byte and the stream time they were rendered at),
// flushes, segments and the end of the stream. It can hold its rendering
// (a stalled device) and keep the samples it got (a downstream that never
// gives buffers back).
class CaptureRenderer : public platform::CBaseRenderer {
public:
    struct Event {
        enum Kind { Sample, BeginFlush, EndFlush, NewSegment, EndOfStream } kind;
        platform::REFERENCE_TIME start = 0; // sample start, or segment start
        platform::REFERENCE_TIME stop = 0;
        bool hasTime = false;
        bool discontinuity = false;
        int firstByte = -1;
        long length = 0; // the sample's data length
        platform::REFERENCE_TIME renderedAt = -1; // stream time, -1 without a clock
    };

    // Accepts types of this major type and subtype (GUID_NULL: any).
    explicit CaptureRenderer(const platform::GUID& major = platform::GUID_NULL,
                             const platform::GUID& subtype = platform::GUID_NULL);
    ~CaptureRenderer() override;

    platform::HRESULT CheckMediaType(const platform::CMediaType* type) override;
    platform::HRESULT Stop() override;
    platform::HRESULT Receive(platform::IMediaSample* sample) override;
    platform::HRESULT DoRenderSample(platform::IMediaSample* sample) override;
    // Recorded once no sample is on its way through Receive any more, so
    // that a sample recorded after it arrived after the flush began; a held
    // rendering gives up.
    platform::HRESULT BeginFlush() override;
    platform::HRESULT EndFlush() override;
    platform::HRESULT EndOfStream() override;
    platform::HRESULT NewSegment(platform::REFERENCE_TIME start, platform::REFERENCE_TIME stop, double rate) override;

    std::vector<Event> Events();
    int SampleCount();
    // Waits (bounded) until the condition holds over the events.
    bool WaitUntil(const std::function<bool(const std::vector<Event>&)>& condition);
    bool WaitForSamples(int count);

    // While held, rendering waits (the streaming thread stays in Receive).
    void Hold(bool held);
    // Keeps a reference on every sample rendered until ReleaseKept.
    void KeepSamples(bool keep) { m_keep = keep; }
    // While on, the data of every sample rendered is appended to Bytes().
    void KeepBytes(bool keep) { m_keepBytes = keep; }
    std::vector<std::uint8_t> Bytes();
    void ReleaseKept();
    platform::CMediaType ConnectedType();

private:
    void Add(const Event& event);

    platform::GUID m_major;
    platform::GUID m_subtype;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Event> m_events;
    bool m_held = false;
    bool m_flushing = false;
    int m_receiving = 0;
    bool m_keep = false;
    bool m_keepBytes = false;
    std::vector<std::uint8_t> m_bytes;
    std::vector<platform::IMediaSample*> m_kept;
};

// A new capture renderer with one reference (the caller's).
CaptureRenderer* MakeCaptureRenderer(const platform::GUID& major = platform::GUID_NULL,
                                     const platform::GUID& subtype = platform::GUID_NULL);

} // namespace tulk::test
