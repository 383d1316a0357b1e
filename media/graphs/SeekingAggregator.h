#pragma once

#include "platform/com/ComPtr.h"
#include "platform/dshow/Interfaces.h"
#include "platform/dshow/MediaTimeSeeking.h"

#include <atomic>
#include <mutex>
#include <vector>

// The IMediaSeeking of the network sink: each call goes to the seeking of
// the pins upstream of the sink's connected pins, in pin order. Queries
// answer the first success; SetPositions and SetRate go to all and answer
// the last result. Media time is its only format.
class SeekingAggregator : public platform::CMediaTimeSeeking {
public:
    SeekingAggregator() = default;
    SeekingAggregator(const SeekingAggregator&) = delete;
    SeekingAggregator& operator=(const SeekingAggregator&) = delete;

    platform::HRESULT QueryInterface(platform::REFIID iid, void** object) override;
    platform::ULONG AddRef() override;
    platform::ULONG Release() override;

    // Replaces the list: the seeking of the pin each given pin is connected
    // to, where it has one, switched to media time.
    void SetUpstreamPins(const std::vector<platform::IPin*>& pins);

    platform::HRESULT GetCapabilities(platform::DWORD* capabilities) override;
    platform::HRESULT CheckCapabilities(platform::DWORD* capabilities) override;
    platform::HRESULT IsFormatSupported(const platform::GUID* format) override;
    platform::HRESULT GetDuration(platform::LONGLONG* duration) override;
    platform::HRESULT GetStopPosition(platform::LONGLONG* stop) override;
    platform::HRESULT GetCurrentPosition(platform::LONGLONG* current) override;
    platform::HRESULT SetPositions(platform::LONGLONG* current, platform::DWORD currentFlags, platform::LONGLONG* stop,
                                   platform::DWORD stopFlags) override;
    platform::HRESULT GetPositions(platform::LONGLONG* current, platform::LONGLONG* stop) override;
    platform::HRESULT GetAvailable(platform::LONGLONG* earliest, platform::LONGLONG* latest) override;
    platform::HRESULT SetRate(double rate) override;
    platform::HRESULT GetRate(double* rate) override;
    platform::HRESULT GetPreroll(platform::LONGLONG* preroll) override;

private:
    virtual ~SeekingAggregator() = default;
    std::vector<platform::ComPtr<platform::IMediaSeeking>> Upstream();
    template <class Call>
    platform::HRESULT First(Call call);
    template <class Call>
    platform::HRESULT All(Call call);

    std::atomic<platform::ULONG> m_count{1};
    std::mutex m_lock;
    std::vector<platform::ComPtr<platform::IMediaSeeking>> m_upstream;
};
