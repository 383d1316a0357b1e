/*
 * Answers seek requests for one movie pin in 100-ns units. The duration is worked out from the
 * media's length and time scale, while the position is whatever was last passed to SetPosition. A
 * seek does not touch that position here: it goes to the filter, which moves its connected pins.
 */
#include "filters/cinebridge/QuickTimeSeeking.h"

#include "filters/cinebridge/QuickTimeSourceFilter.h"
#include "platform/movie/Movie.h"

namespace cinebridge {

using namespace platform;

QuickTimeSeeking::QuickTimeSeeking(IUnknown* pin, QuickTimeSourceFilter* filter, const movie::MovieMedia* media)
    : CUnknown(pin), m_filter(filter), m_media(media)
{
}

HRESULT QuickTimeSeeking::NonDelegatingQueryInterface(REFIID iid, void** object)
{
    if (iid == IID_IMediaSeeking || iid == IID_IUnknown)
        return GetInterface(static_cast<IMediaSeeking*>(this), object);
    return CUnknown::NonDelegatingQueryInterface(iid, object);
}

HRESULT QuickTimeSeeking::GetCapabilities(DWORD* capabilities)
{
    if (!capabilities)
        return E_POINTER;
    *capabilities = kCapabilities;
    return S_OK;
}

HRESULT QuickTimeSeeking::CheckCapabilities(DWORD* capabilities)
{
    if (!capabilities)
        return E_POINTER;
    // Asking for absolute seeking alone gives S_OK; adding AM_SEEKING_CanGetCurrentPos, which is
    // not offered, gives S_FALSE.
    return (*capabilities & ~kCapabilities) ? S_FALSE : S_OK;
}

HRESULT QuickTimeSeeking::GetDuration(LONGLONG* duration)
{
    if (!duration)
        return E_POINTER;
    if (!m_media || m_media->TimeScale() <= 0)
        return E_NOTIMPL;
    // Multiplying first keeps fractions of a second: 1500 units at 600 per second give 25,000,000,
    // where dividing first would give 20,000,000.
    const LONGLONG length = m_media->Duration() * UNITS / m_media->TimeScale();
    if (length == 0)
        return E_NOTIMPL;
    *duration = length;
    return S_OK;
}

HRESULT QuickTimeSeeking::GetStopPosition(LONGLONG* stop)
{
    // Nothing sets a stop: it is always the duration.
    return GetDuration(stop);
}

HRESULT QuickTimeSeeking::GetCurrentPosition(LONGLONG*)
{
    return E_NOTIMPL;
}

HRESULT QuickTimeSeeking::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG*, DWORD)
{
    // A pin that is not the master reports success without moving, so a seek sent through every
    // renderer does not fail on it.
    if (!m_master || !current)
        return S_OK;
    // Relative moves count from the stored position: -5,000,000 at 20,000,000 asks for 15,000,000.
    const DWORD how = currentFlags & AM_SEEKING_PositioningBitsMask;
    if (how == AM_SEEKING_AbsolutePositioning)
        m_filter->MovePins(*current);
    else if (how == AM_SEEKING_RelativePositioning)
        m_filter->MovePins(m_position + *current);
    return S_OK;
}

HRESULT QuickTimeSeeking::GetPositions(LONGLONG* current, LONGLONG* stop)
{
    if (stop)
        (void)GetStopPosition(stop);
    if (current)
        *current = m_position;
    return S_OK;
}

HRESULT QuickTimeSeeking::GetAvailable(LONGLONG* earliest, LONGLONG* latest)
{
    if (earliest)
        *earliest = 0;
    if (latest)
        (void)GetDuration(latest);
    return S_OK;
}

HRESULT QuickTimeSeeking::SetRate(double)
{
    return E_NOTIMPL;
}

} // namespace cinebridge
