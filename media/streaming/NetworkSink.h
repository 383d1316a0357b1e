#pragma once

#include "media/streaming/IMediaStreamChannel.h"
#include "platform/dshow/AMEvent.h"
#include "platform/dshow/BaseFilter.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class NetSinkInputPin;
class SeekingAggregator;

// The renderer at the end of a graph that sends a file to a peer: each input
// pin takes one stream of the file, and the sink writes the graph's header,
// the pins' types and their samples and events as media stream packets into
// the channel. One free input pin is always there for the next stream. A
// lock of its own serialises packet writes, so that packets of different
// pins never interleave; a write that waits for the window holds only that
// lock, never the filter lock that state changes take.
class NetworkSink : public platform::CBaseFilter {
public:
    // {A05E8FFB-0B35-4D3F-B947-F3F53C64957A}
    static constexpr platform::CLSID kClassId = {
        0xA05E8FFB, 0x0B35, 0x4D3F, {0xB9, 0x47, 0xF3, 0xF5, 0x3C, 0x64, 0x95, 0x7A}};

    explicit NetworkSink(std::shared_ptr<IMediaStreamChannel> channel);
    // Closes the channel.
    ~NetworkSink() override;

    platform::HRESULT NonDelegatingQueryInterface(platform::REFIID iid, void** object) override;
    // The end of its graph: the graph seeks through the sink's pins.
    platform::ULONG GetMiscFlags() override { return platform::AM_FILTER_MISC_FLAGS_IS_RENDERER; }
    int GetPinCount() override;
    platform::CBasePin* GetPin(int n) override;
    int GetConnectedPinCount();

    // The stream header and one pin description per connected pin, before the
    // graph runs; VFW_E_NOT_CONNECTED without a connected pin.
    platform::HRESULT SendStreamStart();
    // One packet each; S_OK without writing when there is nothing to send,
    // E_FAIL when the channel fails.
    platform::HRESULT WriteSamplePacket(int pin, platform::IMediaSample* sample);
    platform::HRESULT WriteEndOfStreamPacket(int pin);
    platform::HRESULT WriteNewSegmentPacket(int pin, platform::REFERENCE_TIME start, platform::REFERENCE_TIME stop,
                                            double rate);

    void SetPinBitrate(int pin, int bitsPerSecond);
    platform::REFERENCE_TIME GetStartTime() const { return StartTime(); }
    platform::REFERENCE_TIME GetTimeOffset() const { return m_timeOffset.load(); }
    void AddTimeOffset(platform::REFERENCE_TIME amount) { m_timeOffset += amount; }
    // The graph's clock, add-ref'd, or null.
    platform::IReferenceClock* GetClock();

    // From a pin once it is connected or disconnected.
    void OnPinConnected();
    void OnPinDisconnected();

    // The stream is over (closed by either end): wakes WaitUntilDone.
    void SetDone() { m_done.Set(); }
    // True once done; false after `timeoutMs` (INFINITE: no limit).
    bool WaitUntilDone(platform::LONG timeoutMs) { return m_done.Wait(timeoutMs); }

private:
    platform::HRESULT AddInputPin();
    void RefreshSeeking();
    // The frame and the payload, whole; E_FAIL when the channel fails.
    platform::HRESULT WritePacket(std::uint16_t type, const std::vector<std::uint8_t>& payload);

    std::mutex m_writeLock;
    std::shared_ptr<IMediaStreamChannel> m_channel;
    std::vector<std::unique_ptr<NetSinkInputPin>> m_pins;
    SeekingAggregator* m_seeking = nullptr;
    // The aggregator learns the connected pins when seeking is next asked
    // for, not while a connection is made: a connection holds the upstream
    // pin's lock, and the aggregator calls upstream.
    std::atomic<bool> m_seekingStale{false};
    std::atomic<platform::REFERENCE_TIME> m_timeOffset{0};
    platform::CAMEvent m_done{true};
};

// A new sink over the channel with one reference.
NetworkSink* CreateNetworkSink(std::shared_ptr<IMediaStreamChannel> channel);
