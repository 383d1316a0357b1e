/*
 * Holds samples until the clock reaches their start time, then hands them to DoRenderSample. The
 * input pin checks that it may stream and forwards to the renderer, whose Receive blocks the
 * streaming thread in WaitForRenderTime. State changes take the filter lock, while m_renderLock
 * guards the abort, ready and end-of-stream flags; where both are held, the filter lock is taken
 * first. Abort and the state changes wake the blocked thread.
 */
#include "platform/dshow/BaseRenderer.h"

#include <chrono>

namespace platform {

CRendererInputPin::CRendererInputPin(CBaseRenderer* renderer, std::recursive_mutex* lock,
                                     const std::u16string& name)
    : CBaseInputPin(renderer, lock, name), m_renderer(renderer)
{
}

HRESULT CRendererInputPin::CheckMediaType(const CMediaType* type)
{
    return m_renderer->CheckMediaType(type);
}

HRESULT CRendererInputPin::SetMediaType(const CMediaType* type)
{
    const HRESULT hr = CBasePin::SetMediaType(type);
    return FAILED(hr) ? hr : m_renderer->SetMediaType(type);
}

HRESULT CRendererInputPin::Receive(IMediaSample* sample)
{
    const HRESULT hr = CBaseInputPin::Receive(sample);
    // S_FALSE during a flush also keeps the sample from the renderer, so the test is not for
    // failures alone.
    if (hr != S_OK)
        return hr;
    return m_renderer->Receive(sample);
}

HRESULT CRendererInputPin::EndOfStream()
{
    const HRESULT hr = CheckStreaming();
    if (hr != S_OK)
        return hr;
    return m_renderer->EndOfStream();
}

HRESULT CRendererInputPin::BeginFlush()
{
    (void)CBaseInputPin::BeginFlush();
    // The pin's flag is already up, so new samples are turned away while the renderer aborts.
    // EndFlush goes the other way: the renderer is reset before the pin takes samples again.
    return m_renderer->BeginFlush();
}

HRESULT CRendererInputPin::EndFlush()
{
    (void)m_renderer->EndFlush();
    return CBaseInputPin::EndFlush();
}

HRESULT CRendererInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    (void)CBasePin::NewSegment(start, stop, rate);
    return m_renderer->NewSegment(start, stop, rate);
}

CBaseRenderer::CBaseRenderer(const CLSID& clsid, std::recursive_mutex* lock) : CBaseFilter(clsid, lock)
{
    m_input = std::make_unique<CRendererInputPin>(this, m_lock, u"In");
}

CBaseRenderer::~CBaseRenderer() = default;

HRESULT CBaseRenderer::NonDelegatingQueryInterface(REFIID iid, void** object)
{
    if (iid == IID_IMediaSeeking) {
        const std::lock_guard guard(*m_lock);
        // Made at the first request and kept, so later requests share it.
        if (!m_seeking)
            m_seeking = std::make_unique<CPosPassThru>(static_cast<IBaseFilter*>(this), m_input.get());
        return GetInterface(static_cast<IMediaSeeking*>(m_seeking.get()), object);
    }
    return CBaseFilter::NonDelegatingQueryInterface(iid, object);
}

CBasePin* CBaseRenderer::GetPin(int n)
{
    return n == 0 ? m_input.get() : nullptr;
}

void CBaseRenderer::Abort()
{
    {
        const std::lock_guard guard(m_renderLock);
        m_abort = true;
    }
    // The streaming thread may be waiting on the clock event or on the condition, so both are
    // signalled.
    m_adviseEvent.Set();
    m_changed.notify_all();
}

HRESULT CBaseRenderer::Stop()
{
    const std::lock_guard guard(*m_lock);
    Abort();
    return CBaseFilter::Stop();
}

HRESULT CBaseRenderer::Pause()
{
    const std::lock_guard guard(*m_lock);
    {
        const std::lock_guard render(m_renderLock);
        // A pause from running keeps the flags, so a completion already sent is not sent again. An
        // unconnected renderer expects no sample and is ready at once.
        if (m_state == State_Stopped) {
            m_abort = false;
            m_ready = !m_input->IsConnected();
            m_endOfStream = false;
            m_completeSent = false;
        }
    }
    const HRESULT hr = CBaseFilter::Pause();
    // A sample waiting for its time goes back to being held.
    m_adviseEvent.Set();
    m_changed.notify_all();
    return hr;
}

HRESULT CBaseRenderer::Run(REFERENCE_TIME start)
{
    const std::lock_guard guard(*m_lock);
    const bool wasStopped = m_state == State_Stopped;
    // Pause clears the abort flag, without which Receive would refuse samples. It takes the filter
    // lock again, which is recursive.
    if (wasStopped) {
        const HRESULT hr = Pause();
        if (FAILED(hr))
            return hr;
    }
    const HRESULT hr = CBaseFilter::Run(start);
    bool sendComplete = false;
    {
        const std::lock_guard render(m_renderLock);
        // An end of stream that came while paused is reported now, and an unconnected renderer
        // completes as soon as it runs.
        if ((m_endOfStream || !m_input->IsConnected()) && !m_completeSent) {
            m_completeSent = true;
            sendComplete = true;
        }
    }
    m_changed.notify_all();
    if (sendComplete)
        (void)NotifyEvent(EC_COMPLETE, S_OK, 0);
    return hr;
}

HRESULT CBaseRenderer::GetState(DWORD timeoutMs, FILTER_STATE* state)
{
    if (!state)
        return E_POINTER;
    std::unique_lock lock(m_renderLock);
    // After a pause from stopped, m_ready waits for the first sample or the end of the stream. The
    // filter lock is not taken here, so a state change can go on meanwhile.
    const auto ready = [this] { return m_ready || m_state == State_Stopped; };
    bool done = false;
    if (static_cast<LONG>(timeoutMs) == INFINITE)
        m_changed.wait(lock, ready), done = true;
    else
        done = m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
    *state = m_state;
    return done ? S_OK : VFW_S_STATE_INTERMEDIATE;
}

bool CBaseRenderer::WaitForRenderTime(IMediaSample* sample, std::unique_lock<std::mutex>& lock)
{
    for (;;) {
        m_changed.wait(lock, [this] { return m_abort || m_state == State_Running; });
        if (m_abort)
            return false;
        REFERENCE_TIME start = 0;
        REFERENCE_TIME stop = 0;
        IReferenceClock* clock = m_clock;
        if (!clock || FAILED(sample->GetTime(&start, &stop)))
            return true;
        // The lock is held from the abort test to the unlock below, so a later Abort signals after
        // this reset and its wake-up is not lost.
        m_adviseEvent.Reset();
        DWORD cookie = 0;
        // The event fires at the sum of the two times: a stream start of 50,000,000 and a sample
        // start of 10,000,000 give 60,000,000, one second into the stream.
        if (FAILED(clock->AdviseTime(m_start, start, m_adviseEvent.Handle(), &cookie)))
            return true;
        lock.unlock();
        m_adviseEvent.Wait();
        (void)clock->Unadvise(cookie);
        lock.lock();
        if (m_abort)
            return false;
        if (m_state == State_Running)
            return true;
        // Paused meanwhile: hold the sample again.
    }
}

HRESULT CBaseRenderer::Receive(IMediaSample* sample)
{
    bool first = false;
    {
        const std::lock_guard lock(m_renderLock);
        if (m_abort || m_endOfStream)
            return S_FALSE;
        // The first sample that a paused renderer gets (after a pause from
        // stopped, or after a seek's flush) is what it shows while paused.
        first = !m_ready && m_state == State_Paused;
        m_ready = true;
    }
    m_changed.notify_all();
    if (first)
        OnReceiveFirstSample(sample);
    {
        std::unique_lock lock(m_renderLock);
        if (!WaitForRenderTime(sample, lock))
            return S_FALSE;
    }
    // Called without m_renderLock. A sample already shown while paused comes through here too once
    // the renderer runs.
    return DoRenderSample(sample);
}

HRESULT CBaseRenderer::EndOfStream()
{
    bool sendComplete = false;
    {
        const std::lock_guard lock(m_renderLock);
        if (m_abort)
            return S_OK;
        m_endOfStream = true;
        // A stream that ends before its first sample must still complete the pause, or GetState
        // would go on waiting.
        m_ready = true;
        // While paused nothing is sent; Run does it later.
        if (m_state == State_Running && !m_completeSent) {
            m_completeSent = true;
            sendComplete = true;
        }
    }
    m_changed.notify_all();
    if (sendComplete)
        (void)NotifyEvent(EC_COMPLETE, S_OK, 0);
    return S_OK;
}

HRESULT CBaseRenderer::BeginFlush()
{
    Abort();
    return S_OK;
}

HRESULT CBaseRenderer::EndFlush()
{
    {
        const std::lock_guard lock(m_renderLock);
        // A flush that ends while stopped leaves the abort set, and the next Pause clears it.
        m_abort = m_state == State_Stopped;
        m_endOfStream = false;
        m_completeSent = false;
        // A paused renderer waits for the first sample of the new position.
        if (m_state == State_Paused)
            m_ready = false;
    }
    m_changed.notify_all();
    return S_OK;
}

} // namespace platform
