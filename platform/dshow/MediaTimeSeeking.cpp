/*
 * Answers the time format, rate and preroll parts of seeking from fixed values and keeps no state,
 * so each setter accepts the one supported value and refuses the rest. CheckCapabilities alone
 * depends on another method, the GetCapabilities that the concrete object supplies.
 */
#include "platform/dshow/MediaTimeSeeking.h"

namespace platform {

HRESULT CMediaTimeSeeking::CheckCapabilities(DWORD* capabilities)
{
    if (!capabilities)
        return E_POINTER;
    DWORD have = 0;
    const HRESULT hr = GetCapabilities(&have);
    if (FAILED(hr))
        return hr;
    const DWORD asked = *capabilities;
    *capabilities &= have;
    // Asked bits 0111 against available 0101 leave 0101, a partial match and so S_FALSE. Asking
    // for no bits compares equal and gives S_OK.
    if (*capabilities == asked)
        return S_OK;
    return *capabilities ? S_FALSE : E_FAIL;
}

HRESULT CMediaTimeSeeking::IsFormatSupported(const GUID* format)
{
    if (!format)
        return E_POINTER;
    return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE;
}

HRESULT CMediaTimeSeeking::QueryPreferredFormat(GUID* format)
{
    return GetTimeFormat(format);
}

HRESULT CMediaTimeSeeking::GetTimeFormat(GUID* format)
{
    if (!format)
        return E_POINTER;
    *format = TIME_FORMAT_MEDIA_TIME;
    return S_OK;
}

HRESULT CMediaTimeSeeking::IsUsingTimeFormat(const GUID* format)
{
    return IsFormatSupported(format);
}

HRESULT CMediaTimeSeeking::SetTimeFormat(const GUID* format)
{
    if (!format)
        return E_POINTER;
    return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : E_INVALIDARG;
}

HRESULT CMediaTimeSeeking::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                             const GUID* sourceFormat)
{
    if (!target)
        return E_POINTER;
    // A null format means the current one, which here can only be media time, so any conversion
    // that passes this test is a plain copy.
    if ((targetFormat && !(*targetFormat == TIME_FORMAT_MEDIA_TIME))
        || (sourceFormat && !(*sourceFormat == TIME_FORMAT_MEDIA_TIME)))
        return E_INVALIDARG;
    *target = source;
    return S_OK;
}

HRESULT CMediaTimeSeeking::SetRate(double rate)
{
    return rate == 1.0 ? S_OK : E_NOTIMPL;
}

HRESULT CMediaTimeSeeking::GetRate(double* rate)
{
    if (!rate)
        return E_POINTER;
    *rate = 1.0;
    return S_OK;
}

HRESULT CMediaTimeSeeking::GetPreroll(LONGLONG* preroll)
{
    if (!preroll)
        return E_POINTER;
    *preroll = 0;
    return S_OK;
}

} // namespace platform
