/*
 * Offers one seeking interface over several upstream ones. SetUpstreamPins collects them from the
 * peers of the given pins, and each later call works on a snapshot of that list. Queries go
 * through First, which stops at a success, while position and rate changes go through All, which
 * reaches the whole list. The lock guards only the list, not the calls made on its members.
 */
#include "media/graphs/SeekingAggregator.h"

using namespace platform;

HRESULT SeekingAggregator::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    // Both ids get the same pointer, and the reference added here belongs to the caller.
    if (iid == IID_IUnknown || iid == IID_IMediaSeeking) {
        *object = static_cast<IMediaSeeking*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG SeekingAggregator::AddRef()
{
    return m_count.fetch_add(1, std::memory_order_relaxed) + 1;
}

ULONG SeekingAggregator::Release()
{
    const ULONG left = m_count.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    return left;
}

// Null or unconnected pins, and peers without seeking, are skipped, so the list can be shorter
// than the pins given, or empty. It is built without the lock, and a concurrent query sees either
// the old list or the new one, not a half-filled one.
void SeekingAggregator::SetUpstreamPins(const std::vector<IPin*>& pins)
{
    std::vector<ComPtr<IMediaSeeking>> upstream;
    for (IPin* pin : pins) {
        ComPtr<IPin> peer;
        if (!pin || FAILED(pin->ConnectedTo(peer.Out())) || !peer)
            continue;
        ComPtr<IMediaSeeking> seeking;
        if (FAILED(peer.As(IID_IMediaSeeking, seeking)) || !seeking)
            continue;
        (void)seeking->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME);
        upstream.push_back(seeking);
    }
    const std::lock_guard guard(m_lock);
    m_upstream = std::move(upstream);
}

// Returns a copy whose ComPtrs hold references, so the entries outlive a replacement of the list
// and can be called without the lock.
std::vector<ComPtr<IMediaSeeking>> SeekingAggregator::Upstream()
{
    const std::lock_guard guard(m_lock);
    return m_upstream;
}

// S_FALSE counts as success because it is not negative: with answers E_NOTIMPL, S_FALSE and S_OK
// the result is S_FALSE and the third is not asked. If the list is empty or all fail, the answer
// is E_NOTIMPL and the individual errors are dropped.
template <class Call>
HRESULT SeekingAggregator::First(Call call)
{
    for (const ComPtr<IMediaSeeking>& seeking : Upstream()) {
        const HRESULT hr = call(seeking.Get());
        if (hr >= 0)
            return hr;
    }
    return E_NOTIMPL;
}

// A failure does not stop the loop, and a later result replaces it: E_FAIL followed by S_OK gives
// S_OK. An empty list gives E_NOTIMPL.
template <class Call>
HRESULT SeekingAggregator::All(Call call)
{
    HRESULT result = E_NOTIMPL;
    for (const ComPtr<IMediaSeeking>& seeking : Upstream())
        result = call(seeking.Get());
    return result;
}

HRESULT SeekingAggregator::GetCapabilities(DWORD* capabilities)
{
    return First([&](IMediaSeeking* s) { return s->GetCapabilities(capabilities); });
}
HRESULT SeekingAggregator::CheckCapabilities(DWORD* capabilities)
{
    return First([&](IMediaSeeking* s) { return s->CheckCapabilities(capabilities); });
}
HRESULT SeekingAggregator::IsFormatSupported(const GUID* format)
{
    // Answered here without asking upstream, so it holds for an empty list too; a null format
    // gives S_FALSE.
    return format && *format == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE;
}
HRESULT SeekingAggregator::GetDuration(LONGLONG* duration)
{
    return First([&](IMediaSeeking* s) { return s->GetDuration(duration); });
}
HRESULT SeekingAggregator::GetStopPosition(LONGLONG* stop)
{
    return First([&](IMediaSeeking* s) { return s->GetStopPosition(stop); });
}
HRESULT SeekingAggregator::GetCurrentPosition(LONGLONG* current)
{
    return First([&](IMediaSeeking* s) { return s->GetCurrentPosition(current); });
}
// Each upstream receives the same two pointers, so whatever one writes through them is what the
// next one finds.
HRESULT SeekingAggregator::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags)
{
    return All([&](IMediaSeeking* s) { return s->SetPositions(current, currentFlags, stop, stopFlags); });
}
HRESULT SeekingAggregator::GetPositions(LONGLONG* current, LONGLONG* stop)
{
    return First([&](IMediaSeeking* s) { return s->GetPositions(current, stop); });
}
HRESULT SeekingAggregator::GetAvailable(LONGLONG* earliest, LONGLONG* latest)
{
    return First([&](IMediaSeeking* s) { return s->GetAvailable(earliest, latest); });
}
HRESULT SeekingAggregator::SetRate(double rate)
{
    return All([&](IMediaSeeking* s) { return s->SetRate(rate); });
}
HRESULT SeekingAggregator::GetRate(double* rate)
{
    return First([&](IMediaSeeking* s) { return s->GetRate(rate); });
}
HRESULT SeekingAggregator::GetPreroll(LONGLONG* preroll)
{
    return First([&](IMediaSeeking* s) { return s->GetPreroll(preroll); });
}
