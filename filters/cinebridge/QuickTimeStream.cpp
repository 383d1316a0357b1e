/*
 * Holds the behaviour common to the movie's pins: offering the media type, keeping the master up
 * to date as connections change, and moving to a new position. Derived pins fill m_mediaType and
 * m_setup, and supply Reposition.
 */
#include "filters/cinebridge/QuickTimeStream.h"

#include "filters/cinebridge/QuickTimeSourceFilter.h"
#include "platform/movie/Movie.h"

namespace cinebridge {

using namespace platform;

QuickTimeStream::QuickTimeStream(QuickTimeSourceFilter* filter, movie::MovieMedia* media, const std::u16string& name)
    : CSourceStream(filter, &filter->FilterLock(), name), m_source(filter), m_media(media),
      m_seeking(std::make_unique<QuickTimeSeeking>(static_cast<IPin*>(this), filter, media))
{
}

QuickTimeStream::~QuickTimeStream() = default;

HRESULT QuickTimeStream::NonDelegatingQueryInterface(REFIID iid, void** object)
{
    // The non-delegating call is needed: the seeking object's ordinary QueryInterface goes to its
    // owner, this pin, and would come straight back here.
    if (iid == IID_IMediaSeeking)
        return m_seeking->NonDelegatingQueryInterface(iid, object);
    return CSourceStream::NonDelegatingQueryInterface(iid, object);
}

HRESULT QuickTimeStream::GetMediaType(int position, CMediaType* type)
{
    if (!type)
        return E_POINTER;
    if (FAILED(m_setup))
        return m_setup;
    if (position != 0)
        return VFW_S_NO_MORE_ITEMS;
    *type = m_mediaType;
    return S_OK;
}

HRESULT QuickTimeStream::CompleteConnect(IPin* receive)
{
    const HRESULT hr = CSourceStream::CompleteConnect(receive);
    if (SUCCEEDED(hr))
        m_source->ChooseMaster();
    return hr;
}

HRESULT QuickTimeStream::BreakConnect()
{
    const HRESULT hr = CSourceStream::BreakConnect();
    m_source->ChooseMaster(this); // still connected until the break completes
    return hr;
}

HRESULT QuickTimeStream::Move(LONGLONG position)
{
    return Restart([&] {
        // The movie's lock is taken inside the callback, so it is held for the repositioning alone
        // and not for the rest of the restart.
        const std::lock_guard movie(m_source->MovieLock());
        Reposition(position);
    });
}

LONGLONG QuickTimeStream::ToReferenceTime(std::int64_t mediaTime) const
{
    // Both conversions drop the remainder: 1500 units at 600 per second are 25,000,000 and convert
    // back to 1500, but 1 unit is 16,666, which converts back to 0.
    return mediaTime * UNITS / m_media->TimeScale();
}

std::int64_t QuickTimeStream::ToMediaTime(LONGLONG time) const
{
    return time * m_media->TimeScale() / UNITS;
}

} // namespace cinebridge
