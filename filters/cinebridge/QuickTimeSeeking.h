#pragma once

#include "platform/dshow/MediaTimeSeeking.h"
#include "platform/dshow/Unknown.h"

#include <atomic>

namespace platform::movie {
class MovieMedia;
}

namespace cinebridge {

class QuickTimeSourceFilter;

// The seeking object of one movie source pin. Only the master (the first
// connected pin's) acts on SetPositions, and it moves every connected pin
// of the filter, so a graph that seeks through each renderer moves the
// movie once. Its references are its pin's.
class QuickTimeSeeking : public platform::CUnknown, public platform::CMediaTimeSeeking {
public:
    DECLARE_IUNKNOWN
    static constexpr platform::DWORD kCapabilities = platform::AM_SEEKING_CanSeekAbsolute
        | platform::AM_SEEKING_CanSeekForwards | platform::AM_SEEKING_CanSeekBackwards
        | platform::AM_SEEKING_CanGetStopPos | platform::AM_SEEKING_CanGetDuration;

    QuickTimeSeeking(platform::IUnknown* pin, QuickTimeSourceFilter* filter, const platform::movie::MovieMedia* media);

    platform::HRESULT NonDelegatingQueryInterface(platform::REFIID iid, void** object) override;

    platform::HRESULT GetCapabilities(platform::DWORD* capabilities) override;
    platform::HRESULT CheckCapabilities(platform::DWORD* capabilities) override;
    platform::HRESULT GetDuration(platform::LONGLONG* duration) override;
    platform::HRESULT GetStopPosition(platform::LONGLONG* stop) override;
    platform::HRESULT GetCurrentPosition(platform::LONGLONG* current) override;
    platform::HRESULT SetPositions(platform::LONGLONG* current, platform::DWORD currentFlags, platform::LONGLONG* stop,
                                   platform::DWORD stopFlags) override;
    platform::HRESULT GetPositions(platform::LONGLONG* current, platform::LONGLONG* stop) override;
    platform::HRESULT GetAvailable(platform::LONGLONG* earliest, platform::LONGLONG* latest) override;
    platform::HRESULT SetRate(double rate) override;

    void SetMaster(bool master) { m_master = master; }
    bool IsMaster() const { return m_master; }
    // The pin's position in 100-ns units from the start of the media.
    void SetPosition(platform::LONGLONG position) { m_position = position; }
    platform::LONGLONG Position() const { return m_position; }

private:
    QuickTimeSourceFilter* m_filter;
    const platform::movie::MovieMedia* m_media;
    std::atomic<platform::LONGLONG> m_position{0};
    std::atomic<bool> m_master{false};
};

} // namespace cinebridge
