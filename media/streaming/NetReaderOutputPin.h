#pragma once

#include "media/streaming/NetReaderPinSeeking.h"
#include "platform/dshow/BaseOutputPin.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class NetReaderFilter;
class ThreadedDispatch;

// An output pin of the network reader: offers exactly the media type its
// pin description carried and hands the stream's samples and events to the
// downstream pin on a delivery thread of its own, which exists while the pin
// is active and connected. Samples travel as raw payloads until delivery,
// so the reader never waits for a downstream filter; what is queued is
// counted, and the reader holds back above `QueueCap`.
class NetReaderOutputPin : public platform::CBaseOutputPin {
public:
    // The most sample data one packet may carry: the size of each buffer.
    static constexpr platform::LONG kBufferSize = 1 << 20;
    static constexpr platform::LONG kBufferCount = 2;

    // Takes the media type (a task-allocator record).
    NetReaderOutputPin(NetReaderFilter* filter, std::recursive_mutex* filterLock, int index,
                       platform::AM_MEDIA_TYPE* type, std::uint32_t bitrate,
                       const media_packets::StreamHeader& header);
    ~NetReaderOutputPin() override;

    platform::HRESULT NonDelegatingQueryInterface(platform::REFIID iid, void** object) override;
    platform::HRESULT CheckMediaType(const platform::CMediaType* type) override;
    platform::HRESULT GetMediaType(int position, platform::CMediaType* type) override;
    platform::HRESULT DecideBufferSize(platform::IMemAllocator* allocator,
                                       platform::ALLOCATOR_PROPERTIES* request) override;
    platform::HRESULT CompleteConnect(platform::IPin* receive) override;
    platform::HRESULT BreakConnect() override;
    platform::HRESULT Active() override;
    platform::HRESULT Inactive() override;

    // The stream's events, in order; S_FALSE when the pin's flush state
    // drops them.
    platform::HRESULT StartFlush();
    platform::HRESULT FinishFlush();
    platform::HRESULT QueueEndOfStream();
    platform::HRESULT QueueNewSegment(platform::REFERENCE_TIME start, platform::REFERENCE_TIME stop, double rate);
    // S_FALSE, dropped, while flushing; S_OK, dropped, without a queue.
    platform::HRESULT QueueSample(std::vector<std::uint8_t> payload);

    int Index() const { return m_index; }
    std::uint32_t Bitrate() const { return m_bitrate; }
    // The rate the buffer is measured at: the hint, or 100 kbit/s without one.
    std::int64_t EffectiveBitrate() const;
    // Bytes of five seconds at the effective rate.
    std::int64_t TargetBytes() const { return EffectiveBitrate() * 5 / 8; }
    // Queued bytes above which the reader waits for this pin to drain.
    std::int64_t QueueCap() const;
    std::int64_t QueuedBytes() const { return m_queuedBytes.load(); }
    bool IsFlushing() const { return m_flushing.load(); }
    bool HasQueue();
    bool HasData() const { return m_hasData.load(); }
    bool AtEndOfStream() const { return m_endOfStream.load(); }
    const platform::CMediaType& OfferedType() const { return m_offered; }
    NetReaderPinSeeking& Seeking() { return m_seeking; }

private:
    class Item;

    // Posts under m_pinLock; the item's bytes count as queued until it goes.
    void Post(std::unique_ptr<Item> item);
    void DeliverPayload(const std::vector<std::uint8_t>& payload);
    void Dequeued(std::size_t bytes);
    // Waits until everything posted so far has run.
    void SyncQueue();

    NetReaderFilter* m_reader;
    const int m_index;
    platform::CMediaType m_offered;
    const std::uint32_t m_bitrate;
    NetReaderPinSeeking m_seeking;
    std::mutex m_pinLock;
    std::unique_ptr<ThreadedDispatch> m_queue;
    std::atomic<std::int64_t> m_queuedBytes{0};
    std::atomic<bool> m_flushing{false};
    bool m_downstreamFlushed = false;
    std::atomic<bool> m_hasData{false};
    std::atomic<bool> m_endOfStream{false};
};
