#pragma once

#include "filters/cinebridge/QuickTimeSeeking.h"
#include "platform/dshow/SourceStream.h"

#include <memory>

namespace platform::movie {
class MovieMedia;
}

namespace cinebridge {

class QuickTimeSourceFilter;

// What the movie source's two pins share: their media, their seeking object
// (the pin answers IMediaSeeking with it) and one media type, made at set-up;
// a pin whose set-up failed answers that failure when it is used. Every call
// into the movie is made under the movie's lock.
class QuickTimeStream : public platform::CSourceStream {
public:
    QuickTimeStream(QuickTimeSourceFilter* filter, platform::movie::MovieMedia* media, const std::u16string& name);
    ~QuickTimeStream() override;

    platform::HRESULT NonDelegatingQueryInterface(platform::REFIID iid, void** object) override;
    platform::HRESULT GetMediaType(int position, platform::CMediaType* type) override;
    platform::HRESULT CompleteConnect(platform::IPin* receive) override;
    platform::HRESULT BreakConnect() override;

    // Moves the pin to `position` (100-ns units): flush, park the thread,
    // reposition, end the flush and deliver again.
    platform::HRESULT Move(platform::LONGLONG position);
    QuickTimeSeeking* Seeking() const { return m_seeking.get(); }

protected:
    // Repositions, under the movie lock.
    virtual void Reposition(platform::LONGLONG position) = 0;
    platform::LONGLONG ToReferenceTime(std::int64_t mediaTime) const;
    std::int64_t ToMediaTime(platform::LONGLONG time) const;

    QuickTimeSourceFilter* m_source;
    platform::movie::MovieMedia* m_media;
    std::unique_ptr<QuickTimeSeeking> m_seeking;
    platform::CMediaType m_mediaType;
    platform::HRESULT m_setup = platform::E_FAIL;
};

} // namespace cinebridge
