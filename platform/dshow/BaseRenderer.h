#pragma once

#include "platform/dshow/AMEvent.h"
#include "platform/dshow/BaseFilter.h"
#include "platform/dshow/BaseInputPin.h"
#include "platform/dshow/PosPassThru.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace platform {

class CBaseRenderer;

class CRendererInputPin : public CBaseInputPin {
public:
    CRendererInputPin(CBaseRenderer* renderer, std::recursive_mutex* lock, const std::u16string& name);

    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT SetMediaType(const CMediaType* type) override;
    HRESULT Receive(IMediaSample* sample) override;
    HRESULT EndOfStream() override;
    HRESULT BeginFlush() override;
    HRESULT EndFlush() override;
    HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

private:
    CBaseRenderer* m_renderer;
};

// A filter at the end of a stream that shows each sample at its time. While
// paused it holds the first sample it gets (the graph's change of state is
// done once every renderer holds one); while running it waits on the
// reference clock until the sample's start, then renders it. Without a clock,
// or for a sample without times, it renders at once. The end of the stream
// tells the graph EC_COMPLETE once running. Flushing and stopping free a
// Receive that waits.
class CBaseRenderer : public CBaseFilter {
public:
    CBaseRenderer(const CLSID& clsid, std::recursive_mutex* lock = nullptr);
    ~CBaseRenderer() override;

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;
    ULONG GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override;

    HRESULT Stop() override;
    HRESULT Pause() override;
    HRESULT Run(REFERENCE_TIME start) override;
    HRESULT GetState(DWORD timeoutMs, FILTER_STATE* state) override;

    virtual HRESULT CheckMediaType(const CMediaType* type) = 0;
    virtual HRESULT DoRenderSample(IMediaSample* sample) = 0;
    // The first sample received while paused, before it waits for its time:
    // a picture shows it at once, sound waits.
    virtual void OnReceiveFirstSample(IMediaSample*) {}
    virtual HRESULT SetMediaType(const CMediaType*) { return S_OK; }

    // The input pin's streaming calls; a derived renderer may watch them
    // and then call the base.
    virtual HRESULT Receive(IMediaSample* sample);
    virtual HRESULT EndOfStream();
    virtual HRESULT BeginFlush();
    virtual HRESULT EndFlush();
    virtual HRESULT NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) { return S_OK; }

    CRendererInputPin* InputPin() const { return m_input.get(); }

protected:
    std::unique_ptr<CRendererInputPin> m_input;

private:
    // Waits with the render lock held until the sample may be rendered:
    // false when a flush or stop dropped it.
    bool WaitForRenderTime(IMediaSample* sample, std::unique_lock<std::mutex>& lock);
    void Abort();

    std::unique_ptr<CPosPassThru> m_seeking;
    std::mutex m_renderLock;
    std::condition_variable m_changed;
    CAMEvent m_adviseEvent;
    bool m_abort = false;
    bool m_ready = false;     // holds (or rendered) a sample, or reached the end
    bool m_endOfStream = false;
    bool m_completeSent = false;
};

} // namespace platform
