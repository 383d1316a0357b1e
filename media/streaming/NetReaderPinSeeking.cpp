/*
 * Answers seeking queries from the stream header and passes position changes to the reader filter.
 * The header's time format is the only one accepted, so conversion never changes a value, and the
 * rate is fixed at 1.0. Only the position pair, SetPositions and GetPositions, goes to the filter;
 * the other queries use the header or constants.
 */
#include "media/streaming/NetReaderPinSeeking.h"

#include "media/streaming/NetReaderFilter.h"

using namespace platform;

NetReaderPinSeeking::NetReaderPinSeeking(IUnknown* pin, NetReaderFilter* filter,
                                         const media_packets::StreamHeader& header)
    : CUnknown(pin), m_filter(filter), m_header(header)
{
}

HRESULT NetReaderPinSeeking::NonDelegatingQueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == IID_IMediaSeeking || iid == IID_IUnknown)
        return GetInterface(static_cast<IMediaSeeking*>(this), object);
    *object = nullptr;
    return E_NOINTERFACE;
}

bool NetReaderPinSeeking::IsOurFormat(const GUID* format) const
{
    return format && *format == m_header.timeFormat;
}

HRESULT NetReaderPinSeeking::GetCapabilities(DWORD* capabilities)
{
    if (!capabilities)
        return E_POINTER;
    *capabilities = m_header.capabilities;
    return S_OK;
}

HRESULT NetReaderPinSeeking::CheckCapabilities(DWORD* capabilities)
{
    if (!capabilities)
        return E_POINTER;
    // With header capabilities 0x1, asking for 0x1 gives S_OK, 0x3 gives S_FALSE because only part
    // is there, and 0x2 gives E_FAIL. Asking for 0 gives S_OK. The caller's value is not changed.
    const DWORD common = *capabilities & m_header.capabilities;
    if (common == *capabilities)
        return S_OK;
    return common != 0 ? S_FALSE : E_FAIL;
}

HRESULT NetReaderPinSeeking::IsFormatSupported(const GUID* format)
{
    return IsOurFormat(format) ? S_OK : S_FALSE;
}

HRESULT NetReaderPinSeeking::QueryPreferredFormat(GUID* format)
{
    return GetTimeFormat(format);
}

HRESULT NetReaderPinSeeking::GetTimeFormat(GUID* format)
{
    if (!format)
        return E_POINTER;
    *format = m_header.timeFormat;
    return S_OK;
}

HRESULT NetReaderPinSeeking::IsUsingTimeFormat(const GUID* format)
{
    return IsOurFormat(format) ? S_OK : S_FALSE;
}

HRESULT NetReaderPinSeeking::SetTimeFormat(const GUID* format)
{
    // There is nothing to store: the one accepted format is already in use.
    return IsOurFormat(format) ? S_OK : E_INVALIDARG;
}

HRESULT NetReaderPinSeeking::GetDuration(LONGLONG* duration)
{
    if (!duration)
        return E_POINTER;
    // Zero counts as an unknown duration and is refused instead of being reported as an empty
    // stream. GetAvailable makes no such distinction and gives 0 as the latest position.
    if (m_header.duration == 0)
        return E_NOTIMPL;
    *duration = m_header.duration;
    return S_OK;
}

HRESULT NetReaderPinSeeking::GetStopPosition(LONGLONG* stop)
{
    if (!stop)
        return E_POINTER;
    if (m_header.stopPosition == 0)
        return E_NOTIMPL;
    *stop = m_header.stopPosition;
    return S_OK;
}

HRESULT NetReaderPinSeeking::GetCurrentPosition(LONGLONG*)
{
    // Playback progress is not tracked here; GetPositions gives the filter's last start time
    // instead.
    return E_NOTIMPL;
}

HRESULT NetReaderPinSeeking::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                               const GUID* sourceFormat)
{
    if (!target)
        return E_POINTER;
    // A null format stands for the current one. Both sides then have the same format, so the
    // source value is already the answer.
    if ((targetFormat && !IsOurFormat(targetFormat)) || (sourceFormat && !IsOurFormat(sourceFormat)))
        return E_INVALIDARG;
    *target = source;
    return S_OK;
}

HRESULT NetReaderPinSeeking::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags)
{
    // A graph may pass a seek to several pins. Refusing it on all but the master keeps one seek
    // from becoming several requests to the sender.
    if (!m_master)
        return E_NOTIMPL;
    // A null position is passed as 0 with its flags unchanged, so the value alone does not tell
    // the filter that the pointer was missing. Nothing is written back to the caller.
    return m_filter->RequestSeek(current ? *current : 0, currentFlags, stop ? *stop : 0, stopFlags);
}

HRESULT NetReaderPinSeeking::GetPositions(LONGLONG* current, LONGLONG* stop)
{
    // Either pointer may be null when the caller wants just the other value.
    if (current)
        *current = m_filter->LastStartTime();
    if (stop)
        *stop = m_header.stopPosition;
    return S_OK;
}

HRESULT NetReaderPinSeeking::GetAvailable(LONGLONG* earliest, LONGLONG* latest)
{
    if (earliest)
        *earliest = 0;
    if (latest)
        *latest = m_header.duration;
    return S_OK;
}

HRESULT NetReaderPinSeeking::SetRate(double)
{
    return E_NOTIMPL;
}

HRESULT NetReaderPinSeeking::GetRate(double* rate)
{
    if (!rate)
        return E_POINTER;
    *rate = 1.0;
    return S_OK;
}

HRESULT NetReaderPinSeeking::GetPreroll(LONGLONG* preroll)
{
    if (!preroll)
        return E_POINTER;
    *preroll = 0;
    return S_OK;
}
