/*
 * Ends a filter graph and records what reaches it, such as samples, flushes and segments, as a
 * list of events that tests read or wait for. Streaming calls append through Add, which changes
 * the list under m_mutex and then signals m_changed, on which WaitUntil sleeps. Hold makes
 * rendering block until it is let go, stopped or flushed, and all waits end after kBound.
 */
#include "tests/support/CaptureRenderer.h"

#include <chrono>

namespace tulk::test {

using namespace platform;

namespace {

const CLSID kCaptureRendererClass = {0x0D0E0A0B, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr auto kBound = std::chrono::seconds(30);

} // namespace

CaptureRenderer::CaptureRenderer(const GUID& major, const GUID& subtype)
    : CBaseRenderer(kCaptureRendererClass), m_major(major), m_subtype(subtype)
{
}

CaptureRenderer::~CaptureRenderer()
{
    ReleaseKept();
}

HRESULT CaptureRenderer::CheckMediaType(const CMediaType* type)
{
    // GUID_NULL accepts any type.
    const bool major = m_major == GUID_NULL || type->majortype == m_major;
    const bool subtype = m_subtype == GUID_NULL || type->subtype == m_subtype;
    return major && subtype ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CaptureRenderer::Stop()
{
    // The base class stops first, because the held rendering checks IsStopped when it wakes.
    const HRESULT hr = CBaseRenderer::Stop();
    m_changed.notify_all(); // a held rendering gives up
    return hr;
}

void CaptureRenderer::Add(const Event& event)
{
    {
        const std::lock_guard guard(m_mutex);
        m_events.push_back(event);
    }
    m_changed.notify_all();
}

HRESULT CaptureRenderer::Receive(IMediaSample* sample)
{
    {
        // Counts the calls still inside Receive, so that BeginFlush can wait for them to leave.
        const std::lock_guard guard(m_mutex);
        ++m_receiving;
    }
    const HRESULT hr = CBaseRenderer::Receive(sample);
    {
        const std::lock_guard guard(m_mutex);
        --m_receiving;
    }
    m_changed.notify_all();
    return hr;
}

HRESULT CaptureRenderer::DoRenderSample(IMediaSample* sample)
{
    {
        std::unique_lock lock(m_mutex);
        if (!m_changed.wait_for(lock, kBound, [this] { return !m_held || IsStopped() || m_flushing; }))
            return E_FAIL;
        if (m_held && m_flushing)
            return S_OK; // dropped by the flush
    }
    Event event{Event::Sample};
    event.hasTime = SUCCEEDED(sample->GetTime(&event.start, &event.stop));
    event.discontinuity = sample->IsDiscontinuity() == S_OK;
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    event.length = sample->GetActualDataLength();
    if (event.length > 0) {
        event.firstByte = data[0];
        if (m_keepBytes) {
            const std::lock_guard guard(m_mutex);
            m_bytes.insert(m_bytes.end(), data, data + event.length);
        }
    }
    REFERENCE_TIME now = 0;
    if (SUCCEEDED(StreamTime(now)))
        event.renderedAt = now;
    // The extra reference keeps the sample from returning to its allocator until ReleaseKept.
    // Bytes and kept samples are stored before Add, so a test woken by the event finds them there.
    if (m_keep) {
        sample->AddRef();
        const std::lock_guard guard(m_mutex);
        m_kept.push_back(sample);
    }
    Add(event);
    return S_OK;
}

std::vector<std::uint8_t> CaptureRenderer::Bytes()
{
    const std::lock_guard guard(m_mutex);
    return m_bytes;
}

HRESULT CaptureRenderer::BeginFlush()
{
    {
        // The flag is set and signalled before the base class is called, so that a held sample
        // lets go. The wait further down lets running Receive calls finish, which puts their
        // sample events ahead of the BeginFlush event.
        const std::lock_guard guard(m_mutex);
        m_flushing = true;
    }
    m_changed.notify_all();
    const HRESULT hr = CBaseRenderer::BeginFlush();
    {
        std::unique_lock lock(m_mutex);
        (void)m_changed.wait_for(lock, kBound, [this] { return m_receiving == 0; });
    }
    Add({Event::BeginFlush});
    return hr;
}

HRESULT CaptureRenderer::EndFlush()
{
    {
        const std::lock_guard guard(m_mutex);
        m_flushing = false;
    }
    Add({Event::EndFlush});
    return CBaseRenderer::EndFlush();
}

HRESULT CaptureRenderer::EndOfStream()
{
    Add({Event::EndOfStream});
    return CBaseRenderer::EndOfStream();
}

HRESULT CaptureRenderer::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double)
{
    Event event{Event::NewSegment};
    event.start = start;
    event.stop = stop;
    Add(event);
    return S_OK;
}

std::vector<CaptureRenderer::Event> CaptureRenderer::Events()
{
    const std::lock_guard guard(m_mutex);
    return m_events;
}

int CaptureRenderer::SampleCount()
{
    const std::lock_guard guard(m_mutex);
    int count = 0;
    for (const Event& event : m_events)
        count += event.kind == Event::Sample;
    return count;
}

bool CaptureRenderer::WaitUntil(const std::function<bool(const std::vector<Event>&)>& condition)
{
    // The condition runs with m_mutex held, so it must judge by the events it is given and not
    // call Events or SampleCount, which take the same lock.
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, kBound, [&] { return condition(m_events); });
}

bool CaptureRenderer::WaitForSamples(int count)
{
    return WaitUntil([count](const std::vector<Event>& events) {
        int samples = 0;
        for (const Event& event : events)
            samples += event.kind == Event::Sample;
        return samples >= count;
    });
}

void CaptureRenderer::Hold(bool held)
{
    {
        const std::lock_guard guard(m_mutex);
        m_held = held;
    }
    m_changed.notify_all();
}

void CaptureRenderer::ReleaseKept()
{
    // The list is swapped out under the lock and released outside it, since a Release can run the
    // allocator's code.
    std::vector<IMediaSample*> kept;
    {
        const std::lock_guard guard(m_mutex);
        kept.swap(m_kept);
    }
    for (IMediaSample* sample : kept)
        sample->Release();
}

CMediaType CaptureRenderer::ConnectedType()
{
    return InputPin()->CurrentMediaType();
}

CaptureRenderer* MakeCaptureRenderer(const GUID& major, const GUID& subtype)
{
    auto* renderer = new CaptureRenderer(major, subtype);
    // The base class starts its count at zero, so this reference is the caller's, who has to
    // release it.
    renderer->NonDelegatingAddRef();
    return renderer;
}

} // namespace tulk::test
