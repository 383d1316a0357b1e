/*
 * Opens a movie file and turns its tracks into output pins. Load fills m_movie and then the pin
 * list, and both stay until the filter is destroyed. The pins call back into the filter for the
 * movie's lock and, when connections change, to have the master chosen again; the master's seeks
 * return through MovePins. The filter's own lock guards loading and walks over the pin list, while
 * the movie's lock guards the media.
 */
#include "filters/cinebridge/QuickTimeSourceFilter.h"

#include "filters/cinebridge/QuickTimeAudioStream.h"
#include "filters/cinebridge/QuickTimeVideoStream.h"
#include "platform/com/WideText.h"
#include "platform/dshow/FilterFactory.h"
#include "platform/movie/MovieLibrary.h"

#include <vector>

namespace cinebridge {

using namespace platform;

namespace {

// The longest track of the kind; of equally long ones the first, and never
// one without length.
movie::MovieMedia* LongestTrack(const movie::Movie& movie, movie::MediaKind kind)
{
    movie::MovieMedia* longest = nullptr;
    LONGLONG longestDuration = 0;
    for (int index = 1;; ++index) {
        movie::MovieMedia* media = movie.IndTrack(kind, index);
        if (!media)
            break;
        // Tracks may have different time scales, so lengths are compared in 100-ns units: 88,000
        // units at 8,000 per second (110,000,000) outlast 441,000 at 44,100 (100,000,000).
        const LONGLONG duration = media->Duration() * UNITS / media->TimeScale();
        if (duration > longestDuration) {
            longest = media;
            longestDuration = duration;
        }
    }
    return longest;
}

} // namespace

QuickTimeSourceFilter::QuickTimeSourceFilter() : CSource(CLSID_QuickTimeSourceFilter)
{
    (void)movie::MovieLibrary::Enter();
}

QuickTimeSourceFilter::~QuickTimeSourceFilter()
{
    // The pins' threads and set-ups reach into the movie: they go first.
    // Then nothing else can reach it, and its lock goes with it.
    m_pins.clear();
    m_movie.reset();
    (void)movie::MovieLibrary::Exit();
}

HRESULT QuickTimeSourceFilter::NonDelegatingQueryInterface(REFIID iid, void** object)
{
    if (iid == IID_IFileSourceFilter)
        return GetInterface(static_cast<IFileSourceFilter*>(this), object);
    return CSource::NonDelegatingQueryInterface(iid, object);
}

HRESULT QuickTimeSourceFilter::Stop()
{
    const HRESULT hr = CSource::Stop();
    // Other success codes, such as S_FALSE, are folded into S_OK.
    return FAILED(hr) ? hr : S_OK;
}

HRESULT QuickTimeSourceFilter::QueryVendorInfo(LPCWSTR*)
{
    return E_NOTIMPL;
}

std::recursive_mutex& QuickTimeSourceFilter::MovieLock()
{
    return m_movie ? m_movie->Lock() : m_noMovieLock;
}

HRESULT QuickTimeSourceFilter::Load(LPCOLESTR file, const AM_MEDIA_TYPE*)
{
    if (!file)
        return E_INVALIDARG;
    const std::lock_guard guard(*m_lock);
    // A filter loads one movie in its life; a second Load fails and leaves the first movie and its
    // pins as they are.
    if (m_movie)
        return E_FAIL;
    std::string path;
    if (!Utf16ToUtf8(file, path))
        return VFW_E_INVALID_FILE_FORMAT;
    std::unique_ptr<movie::Movie> opened = movie::Movie::Open(path);
    if (!opened)
        return VFW_E_INVALID_FILE_FORMAT;
    // The movie must be in place before the pins are made: their set-up takes MovieLock(), which
    // would otherwise hand out m_noMovieLock.
    m_movie = std::move(opened);
    if (movie::MovieMedia* sound = LongestTrack(*m_movie, movie::MediaKind::Sound))
        AddPin(std::make_unique<QuickTimeAudioStream>(this, sound));
    if (movie::MovieMedia* video = LongestTrack(*m_movie, movie::MediaKind::Video))
        AddPin(std::make_unique<QuickTimeVideoStream>(this, video));
    return S_OK;
}

HRESULT QuickTimeSourceFilter::GetCurFile(LPOLESTR*, AM_MEDIA_TYPE*)
{
    return E_NOTIMPL;
}

void QuickTimeSourceFilter::ChooseMaster(const QuickTimeStream* leaving)
{
    const std::lock_guard guard(*m_lock);
    bool masterFound = false;
    // First means first in the pin list, not first to be connected. With both pins connected and
    // the first one leaving, the second becomes master.
    for (const auto& pin : m_pins) {
        auto* stream = static_cast<QuickTimeStream*>(pin.get());
        if (stream == leaving || !stream->IsConnected())
            continue;
        stream->Seeking()->SetMaster(!masterFound);
        masterFound = true;
    }
}

void QuickTimeSourceFilter::MovePins(LONGLONG position)
{
    // The connected pins are collected under the filter's lock but moved after it is released, so
    // it is not held while a pin flushes and waits for its streaming thread.
    std::vector<QuickTimeStream*> connected;
    {
        const std::lock_guard guard(*m_lock);
        for (const auto& pin : m_pins)
            if (pin->IsConnected())
                connected.push_back(static_cast<QuickTimeStream*>(pin.get()));
    }
    for (QuickTimeStream* stream : connected)
        (void)stream->Move(position);
}

HRESULT CreateQuickTimeSourceFilter(IBaseFilter** filter)
{
    return MakeFilter<QuickTimeSourceFilter>(filter);
}

} // namespace cinebridge
