#pragma once

#include "platform/dshow/AMEvent.h"
#include "platform/dshow/BaseInputPin.h"

#include <atomic>
#include <mutex>

class NetworkSink;

// An input pin of the network sink: takes one elementary stream, holds each
// sample until the graph's clock is within the sink's time offset of the
// sample's start, and hands it to the sink to be written as a packet. A
// sample without both times is paced at the stop time of the last one that
// had them, moved on by the play time of each MP3 block since.
class NetSinkInputPin : public platform::CBaseInputPin {
public:
    NetSinkInputPin(NetworkSink* sink, std::recursive_mutex* filterLock, int index);

    platform::HRESULT CheckMediaType(const platform::CMediaType* type) override;
    platform::HRESULT CompleteConnect(platform::IPin* receive) override;
    platform::HRESULT Disconnect() override;
    platform::HRESULT Inactive() override;
    platform::HRESULT Receive(platform::IMediaSample* sample) override;
    platform::HRESULT EndOfStream() override;
    platform::HRESULT BeginFlush() override;
    platform::HRESULT EndFlush() override;
    platform::HRESULT NewSegment(platform::REFERENCE_TIME start, platform::REFERENCE_TIME stop, double rate) override;

    // The connected type, VFW_E_NOT_CONNECTED without a connection.
    platform::HRESULT GetConnectionMediaType(platform::AM_MEDIA_TYPE* type);
    int Index() const { return m_index; }
    int Bitrate() const { return m_bitrate.load(); }
    void SetBitrate(int bitsPerSecond) { m_bitrate = bitsPerSecond; }

    // The play time of `length` bytes of MP3 in 100-ns units, cut toward
    // zero; 0 for a format that gives no bit rate or sample rate.
    static platform::REFERENCE_TIME Mp3PlayTime(const platform::WAVEFORMATEX& format, long length);

private:
    // Waits on the graph's clock until `target` stream time; false when a
    // flush or stop came meanwhile.
    bool WaitUntil(platform::REFERENCE_TIME target, unsigned generation);
    bool IsMp3() const;

    NetworkSink* m_sink;
    const int m_index;
    std::atomic<int> m_bitrate{0};
    std::mutex m_receiveLock;
    platform::CAMEvent m_clockEvent;
    platform::REFERENCE_TIME m_nextStart = 0;
    // Moves on at each flush and stop, so that a sample waiting for its time
    // learns it is to be dropped.
    std::atomic<unsigned> m_generation{0};
};
