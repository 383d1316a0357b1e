#pragma once

#include "platform/dshow/MediaFilterInterfaces.h"
#include "platform/dshow/SourceStream.h"
#include "platform/movie/Movie.h"

#include <memory>
#include <mutex>

namespace cinebridge {

class QuickTimeStream;

// The movie source: Load opens a movie once and offers its longest enabled
// sound track as "Audio Out" and its longest enabled video track as "Video
// Out". The first connected pin's seeking object is the master and moves
// every connected pin. Each filter counts itself into the movie layer while
// it lives; the movie's own lock serialises every call into it, the pins'
// streaming threads included.
class QuickTimeSourceFilter : public platform::CSource, public platform::IFileSourceFilter {
public:
    DECLARE_IUNKNOWN
    QuickTimeSourceFilter();
    ~QuickTimeSourceFilter() override;

    platform::HRESULT NonDelegatingQueryInterface(platform::REFIID iid, void** object) override;
    platform::HRESULT Stop() override;
    platform::HRESULT QueryVendorInfo(platform::LPCWSTR* vendorInfo) override;

    platform::HRESULT Load(platform::LPCOLESTR file, const platform::AM_MEDIA_TYPE* type) override;
    platform::HRESULT GetCurFile(platform::LPOLESTR* file, platform::AM_MEDIA_TYPE* type) override;

    // Makes the first connected pin (other than `leaving`) the master.
    void ChooseMaster(const QuickTimeStream* leaving = nullptr);
    // Moves every connected pin to the position (100-ns units).
    void MovePins(platform::LONGLONG position);
    // The movie's lock; a filter without a movie has one of its own.
    std::recursive_mutex& MovieLock();

private:
    std::recursive_mutex m_noMovieLock;
    std::unique_ptr<platform::movie::Movie> m_movie;
};

platform::HRESULT CreateQuickTimeSourceFilter(platform::IBaseFilter** filter);

} // namespace cinebridge
