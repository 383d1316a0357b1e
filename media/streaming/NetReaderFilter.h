#pragma once

#include "core/live/RefCounted.h"
#include "media/streaming/INetReaderStatus.h"
#include "media/streaming/StreamPackets.h"
#include "platform/dshow/BaseFilter.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class IncomingPeerStream;
class NetReaderOutputPin;
class StreamReadBuffer;

namespace platform {
class StreamCopyWriter;
}

namespace remote_control {
class StreamControlMessage;
}

// The source of a graph that plays a media stream received from a peer. It
// reads the stream's packets on a thread of its own, offers one output pin
// per pin description, hands each pin's samples and events to that pin's
// delivery thread, and mirrors the graph's transport state to the sender
// (Run on Pause, Stop on Stop, Seek from the master pin's seeking). What the
// sender claims is checked before anything is allocated for it: a packet,
// pin description or sample too large, or more pins than the reader serves,
// fails the stream. Asked to, it keeps a copy of what arrives and, when the
// stream arrived whole (from its start to every pin's end, never flushed
// after its first sample), posts its notification 3 with the copy's path.
class NetReaderFilter : public platform::CBaseFilter, public INetReaderStatus, public platform::ILiveSource {
public:
    DECLARE_IUNKNOWN

    // {5185B11A-6A90-4123-8302-8826D1B8D044}
    static constexpr platform::CLSID kClassId = {
        0x5185B11A, 0x6A90, 0x4123, {0x83, 0x02, 0x88, 0x26, 0xD1, 0xB8, 0xD0, 0x44}};

    // Limits on what a sender may announce.
    static constexpr std::size_t kMaxPins = 8;
    static constexpr std::size_t kMaxPinDescription = media_packets::kPinDescriptionFixedSize + (64u << 10);
    static constexpr std::size_t kMaxSampleHeader = 36;
    static constexpr std::size_t kMaxPacket = media_packets::kHeaderSize + kMaxSampleHeader + (1u << 20);
    // Waits of the set-up and of one packet's payload.
    static constexpr long kSetupWaitMs = 30000;
    static constexpr long kPacketWaitMs = 30000;
    static constexpr long kReadWaitMs = 500;

    using CompletionCallback = void (*)(void* argument);

    explicit NetReaderFilter(IncomingPeerStream* stream);
    // Tells the completion callback, lets go of the stream's listeners and
    // closes the stream.
    ~NetReaderFilter() override;

    platform::HRESULT NonDelegatingQueryInterface(platform::REFIID iid, void** object) override;
    platform::ULONG GetMiscFlags() override { return platform::AM_FILTER_MISC_FLAGS_IS_SOURCE; }
    int GetPinCount() override;
    platform::CBasePin* GetPin(int n) override;

    // Reads the stream header and the pin descriptions and makes the pins;
    // E_FAIL for a short read, a malformed or oversized packet, or too many
    // pins.
    platform::HRESULT ReadStreamSetup();

    // Pause starts the reader and asks the sender to run; Stop flushes,
    // ends the reader and asks the sender to stop.
    platform::HRESULT Pause() override;
    platform::HRESULT Stop() override;

    platform::HRESULT SetNotifyWindow(platform::MessageTargetRef window, std::uint32_t message) override;
    platform::HRESULT IsBufferReady() override;
    platform::HRESULT GetBufferedBytes(int* bytes) override;
    platform::HRESULT GetBufferTarget(int* bytes) override;
    platform::HRESULT GetStatus(int* status) override;
    platform::HRESULT GetStatusText(std::string& text) override;

    // Keeps a copy of the stream in a temporary file, written as it arrives;
    // called before the graph first runs.
    void KeepCompleteCopy();

    // Called once, when the filter is destroyed.
    void SetCompletionCallback(CompletionCallback callback, void* argument);

    // From the master pin's seeking: flushes every pin and asks the sender
    // to seek. S_OK whatever the send gives.
    platform::HRESULT RequestSeek(std::int64_t current, std::uint32_t currentFlags, std::int64_t stop,
                                  std::uint32_t stopFlags);
    platform::REFERENCE_TIME LastStartTime() const { return m_lastStartTime.load(); }
    // The first connected pin becomes the seeking master.
    void ChooseSeekingMaster();
    // A delivery thread took bytes off a pin's queue.
    void OnPinDrained();
    // Reads the stream's state into the status; a change is posted.
    void UpdateStatus();
    const media_packets::StreamHeader& Header() const { return m_header; }

private:
    class StateListener;

    // One packet whose payload is at most `maxPayload` bytes, refused before
    // anything is allocated for it; S_FALSE when no header came in time.
    platform::HRESULT ReadPacket(media_packets::PacketHeader& header, std::vector<std::uint8_t>& payload,
                                 std::size_t maxPayload, long headerWaitMs, long payloadWaitMs);
    void ReaderLoop();
    // The packet's handler; a negative result ends the reader.
    platform::HRESULT Dispatch(const media_packets::PacketHeader& header, std::vector<std::uint8_t> payload);
    platform::HRESULT OnSamplePacket(std::vector<std::uint8_t> payload);
    platform::HRESULT OnNewSegmentPacket(const media_packets::NewSegment& segment);
    NetReaderOutputPin* PinAt(std::uint16_t index);
    // Holds the reader while the pin holds more than its cap.
    void WaitForRoom(NetReaderOutputPin& pin);
    bool IsStarving();
    void FlushAll();
    // The reader failed: status 4 unless the stream already ended, and the
    // stream is closed so the sender stops.
    void Fail();
    void Notify(std::uintptr_t what);
    // The copy: each arriving sample is added to it (opening it at the
    // first), a flush after the first sample drops it, and the end of every
    // pin finishes it and hands its path to the window.
    void CopySample(std::uint16_t pin, const std::vector<std::uint8_t>& payload, std::size_t headerLength,
                    bool flushing);
    void CopyEndOfStream(std::uint16_t pin);
    void DropCopy(bool beforeFirstSample = false);
    void SendUpstream(const remote_control::StreamControlMessage& message);
    void JoinReader();

    RefPtr<IncomingPeerStream> m_stream;
    RefPtr<StreamReadBuffer> m_readBuffer;
    RefPtr<StateListener> m_stateListener;
    std::vector<std::unique_ptr<NetReaderOutputPin>> m_pins;
    media_packets::StreamHeader m_header;
    std::mutex m_notifyLock;
    platform::MessageTargetRef m_notifyWindow;
    std::uint32_t m_notifyMessage = 0;
    std::atomic<bool> m_flushing{false};
    std::atomic<int> m_status{NetReaderStreaming};
    std::atomic<platform::REFERENCE_TIME> m_lastStartTime{0};
    std::mutex m_readerLock;
    std::thread m_reader;
    std::atomic<bool> m_readerRunning{false};
    std::atomic<bool> m_stopReader{false};
    // A packet's frame read before a Stop came while its payload was awaited:
    // the next reader thread reads that payload. Only the reader thread (one
    // at a time) and the set-up use it.
    std::optional<media_packets::PacketHeader> m_heldFrame;
    std::mutex m_drainLock;
    std::condition_variable m_drained;
    enum class CopyState { Off, Waiting, Writing, Done };
    std::mutex m_copyLock;
    CopyState m_copyState = CopyState::Off;
    std::unique_ptr<platform::StreamCopyWriter> m_copy;
    std::string m_copyPath;
    std::vector<bool> m_copyEnded;
    CompletionCallback m_completion = nullptr;
    void* m_completionArgument = nullptr;
};

// A new reader over the stream with one reference.
NetReaderFilter* CreateNetReaderFilter(IncomingPeerStream* stream);
