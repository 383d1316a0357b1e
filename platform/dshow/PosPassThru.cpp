#include "platform/dshow/PosPassThru.h"

#include "platform/com/ComPtr.h"

namespace platform {

CPosPassThru::CPosPassThru(IUnknown* owner, IPin* pin) : CUnknown(owner), m_pin(pin) {}

HRESULT CPosPassThru::NonDelegatingQueryInterface(REFIID iid, void** object)
{
    if (iid == IID_IMediaSeeking)
        return GetInterface(static_cast<IMediaSeeking*>(this), object);
    return CUnknown::NonDelegatingQueryInterface(iid, object);
}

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

} // namespace platform
