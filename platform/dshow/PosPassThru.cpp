/*
 * Passes seeking requests from a filter to whatever is connected to its pin. The IMediaSeeking
 * methods all go through Forward, which finds the peer and calls the same method on it. The
 * IMediaPosition methods work in seconds; they convert to or from media time and then call the
 * IMediaSeeking methods of this object, so they reach the peer by the same path. No position or
 * rate is stored here.
 */
#include "platform/dshow/PosPassThru.h"

#include "platform/com/ComPtr.h"

namespace platform {

CPosPassThru::CPosPassThru(IUnknown* owner, IPin* pin) : CUnknown(owner), m_pin(pin) {}

HRESULT CPosPassThru::NonDelegatingQueryInterface(REFIID iid, void** object)
{
    if (iid == IID_IMediaSeeking)
        return GetInterface(static_cast<IMediaSeeking*>(this), object);
    if (iid == IID_IMediaPosition)
        return GetInterface(static_cast<IMediaPosition*>(this), object);
    return CUnknown::NonDelegatingQueryInterface(iid, object);
}

// The peer is looked up again on every call, so a reconnected pin needs no update here. The local
// pointers hold references on the peer and its seeking interface until the call returns. An
// unconnected pin, or a peer without IMediaSeeking, gives E_NOTIMPL; otherwise the peer's own
// result comes back unchanged.
template <class Call>
HRESULT CPosPassThru::Forward(Call call)
{
    ComPtr<IPin> peer;
    if (FAILED(m_pin->ConnectedTo(peer.Out())) || !peer)
        return E_NOTIMPL;
    ComPtr<IMediaSeeking> seeking;
    if (FAILED(peer.As(IID_IMediaSeeking, seeking)) || !seeking)
        return E_NOTIMPL;
    return call(seeking.Get());
}

HRESULT CPosPassThru::GetCapabilities(DWORD* capabilities)
{
    // Arguments go on as they are, here and in the methods below, so a null pointer is left for
    // the peer to judge.
    return Forward([&](IMediaSeeking* s) { return s->GetCapabilities(capabilities); });
}
HRESULT CPosPassThru::CheckCapabilities(DWORD* capabilities)
{
    return Forward([&](IMediaSeeking* s) { return s->CheckCapabilities(capabilities); });
}
HRESULT CPosPassThru::IsFormatSupported(const GUID* format)
{
    return Forward([&](IMediaSeeking* s) { return s->IsFormatSupported(format); });
}
HRESULT CPosPassThru::QueryPreferredFormat(GUID* format)
{
    return Forward([&](IMediaSeeking* s) { return s->QueryPreferredFormat(format); });
}
HRESULT CPosPassThru::GetTimeFormat(GUID* format)
{
    return Forward([&](IMediaSeeking* s) { return s->GetTimeFormat(format); });
}
HRESULT CPosPassThru::IsUsingTimeFormat(const GUID* format)
{
    return Forward([&](IMediaSeeking* s) { return s->IsUsingTimeFormat(format); });
}
HRESULT CPosPassThru::SetTimeFormat(const GUID* format)
{
    return Forward([&](IMediaSeeking* s) { return s->SetTimeFormat(format); });
}
HRESULT CPosPassThru::GetDuration(LONGLONG* duration)
{
    return Forward([&](IMediaSeeking* s) { return s->GetDuration(duration); });
}
HRESULT CPosPassThru::GetStopPosition(LONGLONG* stop)
{
    return Forward([&](IMediaSeeking* s) { return s->GetStopPosition(stop); });
}
HRESULT CPosPassThru::GetCurrentPosition(LONGLONG* current)
{
    return Forward([&](IMediaSeeking* s) { return s->GetCurrentPosition(current); });
}
HRESULT CPosPassThru::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                        const GUID* sourceFormat)
{
    return Forward([&](IMediaSeeking* s) { return s->ConvertTimeFormat(target, targetFormat, source, sourceFormat); });
}
HRESULT CPosPassThru::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags)
{
    // Both pointers reach the peer itself, so anything it writes back through them lands in the
    // caller's variables.
    return Forward([&](IMediaSeeking* s) { return s->SetPositions(current, currentFlags, stop, stopFlags); });
}
HRESULT CPosPassThru::GetPositions(LONGLONG* current, LONGLONG* stop)
{
    return Forward([&](IMediaSeeking* s) { return s->GetPositions(current, stop); });
}
HRESULT CPosPassThru::GetAvailable(LONGLONG* earliest, LONGLONG* latest)
{
    return Forward([&](IMediaSeeking* s) { return s->GetAvailable(earliest, latest); });
}
HRESULT CPosPassThru::SetRate(double rate)
{
    return Forward([&](IMediaSeeking* s) { return s->SetRate(rate); });
}
HRESULT CPosPassThru::GetRate(double* rate)
{
    return Forward([&](IMediaSeeking* s) { return s->GetRate(rate); });
}
HRESULT CPosPassThru::GetPreroll(LONGLONG* preroll)
{
    return Forward([&](IMediaSeeking* s) { return s->GetPreroll(preroll); });
}

namespace {

REFTIME Seconds(LONGLONG time)
{
    // UNITS is the number of 100 ns steps in a second, so 25,000,000 becomes 2.5. Dividing as
    // floating point keeps the fraction.
    return static_cast<REFTIME>(time) / static_cast<REFTIME>(UNITS);
}
LONGLONG MediaTime(REFTIME seconds)
{
    // The cast cuts off what is left below one 100 ns step; 1.5 seconds gives 15,000,000.
    return static_cast<LONGLONG>(seconds * static_cast<REFTIME>(UNITS));
}

// Reads one media time through `get` and answers it in seconds.
template <class Get>
HRESULT ReadSeconds(REFTIME* out, Get get)
{
    if (!out)
        return E_POINTER;
    LONGLONG time = 0;
    // When the peer fails or there is none, the caller's value is left untouched and the error is
    // returned.
    const HRESULT hr = get(&time);
    if (SUCCEEDED(hr))
        *out = Seconds(time);
    return hr;
}

} // namespace

HRESULT CPosPassThru::get_Duration(REFTIME* length)
{
    return ReadSeconds(length, [&](LONGLONG* t) { return GetDuration(t); });
}
HRESULT CPosPassThru::put_CurrentPosition(REFTIME time)
{
    LONGLONG position = MediaTime(time);
    // SetPositions takes a pointer to the position, hence the local copy; whatever the peer writes
    // into it is dropped. The null stop goes with NoPositioning, which leaves the stop time as it
    // is.
    return SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
}
HRESULT CPosPassThru::get_CurrentPosition(REFTIME* time)
{
    return ReadSeconds(time, [&](LONGLONG* t) { return GetCurrentPosition(t); });
}
HRESULT CPosPassThru::get_StopTime(REFTIME* time)
{
    return ReadSeconds(time, [&](LONGLONG* t) { return GetStopPosition(t); });
}
HRESULT CPosPassThru::put_StopTime(REFTIME time)
{
    LONGLONG stop = MediaTime(time);
    // The mirror of put_CurrentPosition: only the stop time is set, and the current position
    // stays.
    return SetPositions(nullptr, AM_SEEKING_NoPositioning, &stop, AM_SEEKING_AbsolutePositioning);
}
HRESULT CPosPassThru::get_PrerollTime(REFTIME* time)
{
    return ReadSeconds(time, [&](LONGLONG* t) { return GetPreroll(t); });
}
HRESULT CPosPassThru::put_PrerollTime(REFTIME)
{
    // Refused without asking the peer, since IMediaSeeking can read the preroll but has no method
    // to set it.
    return E_NOTIMPL;
}
HRESULT CPosPassThru::put_Rate(double rate)
{
    // The peer decides which rates it takes; the SetRate of CMediaTimeSeeking, for one, accepts
    // 1.0 and nothing else.
    return SetRate(rate);
}
HRESULT CPosPassThru::get_Rate(double* rate)
{
    return GetRate(rate);
}
HRESULT CPosPassThru::CanSeekForward(LONG* canSeek)
{
    if (!canSeek)
        return E_POINTER;
    // CheckCapabilities overwrites its argument, so the asked bit sits in a local. The answer is
    // an automation boolean, -1 for true and 0 for false. With no peer to ask, the check gives
    // E_NOTIMPL, which reads as 0, and the method still succeeds.
    DWORD wanted = AM_SEEKING_CanSeekForwards;
    *canSeek = CheckCapabilities(&wanted) == S_OK ? -1 : 0;
    return S_OK;
}
HRESULT CPosPassThru::CanSeekBackward(LONG* canSeek)
{
    if (!canSeek)
        return E_POINTER;
    // A single bit is asked for, so the check cannot end in a partial S_FALSE from a peer that
    // follows the usual rules; anything but S_OK reads as no.
    DWORD wanted = AM_SEEKING_CanSeekBackwards;
    *canSeek = CheckCapabilities(&wanted) == S_OK ? -1 : 0;
    return S_OK;
}

} // namespace platform
