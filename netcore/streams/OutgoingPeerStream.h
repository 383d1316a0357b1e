#pragma once

#include "core/runtime/BufferChain.h"
#include "core/runtime/RateMeter.h"
#include "core/live/RefCounted.h"
#include "netcore/streams/IPeerStreamSink.h"

#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <utility>

class PeerStreamManager;
class StreamSequenceCallback;

namespace peer_stream {
class StreamControlMessage;
} // namespace peer_stream

// The sending end of a peer stream: gathers written bytes into chunks and
// sends each full chunk as a "StreamData" packet on the stream's relay
// sequence, taking writes only while that sequence has window room. Every
// operation takes the core lock, except the window-open notice. Made as
// RefCountImpl<OutgoingPeerStream> by PeerStreamManager::OpenStream.
class OutgoingPeerStream : public IRefCounted {
public:
    static constexpr int kDefaultChunkSize = 16384;
    static constexpr int kMaxChunkSize = 100000;
    // Upstream texts numbered further above the last one delivered are
    // dropped, so that a peer skipping numbers cannot fill the queue.
    static constexpr int kUpstreamWindow = 64;

    explicit OutgoingPeerStream(PeerStreamManager& manager);
    ~OutgoingPeerStream() override;
    OutgoingPeerStream(const OutgoingPeerStream&) = delete;
    OutgoingPeerStream& operator=(const OutgoingPeerStream&) = delete;

    // Under the lock, from PeerStreamManager::OpenStream: ids, chunk size and
    // the sequence listener. 0, or VNC_NotRunning without own id or relay.
    [[nodiscard]] int Init(const std::string& peerId, const std::string& streamId, const std::string& sequenceId,
                           int chunkSize, bool removeSequence);
    // Sends "OpenStream" with the descriptor text.
    [[nodiscard]] int SendOpen(const std::string& descriptor);

    // Takes all the bytes or none: 0, VNC_SizeTooLarge beyond GetWritable,
    // or the error of GetWritable or of sending a full chunk.
    [[nodiscard]] int Write(const void* bytes, int length);
    // 0 with the bytes a write may take now (0 while the sequence's window is
    // full), or VNC_Closed.
    [[nodiscard]] int GetWritable(int& writable);
    // Sends what is buffered and "CloseStream" (with the word when given).
    // 0, VNC_Closed when already closed, or the error of sending the rest.
    int Close(const std::string* descriptor = nullptr);
    [[nodiscard]] int Flush();
    PeerStreamState GetState();
    void SetEventSink(IPeerStreamSink* sink);
    void SetWritableSink(IPeerStreamSink* sink);
    // Bytes per second sent lately.
    double GetRate();
    // Seconds of wall time of the last chunk sent, 0 before the first.
    std::int64_t GetLastSendTime();
    [[nodiscard]] int SetChunkSize(int value);

    // From the manager, under the lock.
    [[nodiscard]] int OnUpstreamMessage(const std::string& text, int number);
    void OnRemoteClose();
    // The sequence ended (also when going offline): closed and its sinks
    // woken, nothing sent. Takes the lock.
    void OnSequenceEnded();
    // From the sequence callback, without the lock: only the writable sink
    // hears, and it only signals.
    void OnWindowOpen();

    const std::string& GetPeerId() const { return m_peerId; }
    const std::string& GetStreamId() const { return m_streamId; }
    PeerStreamManager& Manager() const { return m_manager; }

private:
    [[nodiscard]] int Pump(bool flush);
    [[nodiscard]] int SendControl(const peer_stream::StreamControlMessage& message);
    void Unregister();
    void NotifySinks();
    RefPtr<IPeerStreamSink> WritableSink();

    PeerStreamManager& m_manager;
    std::string m_ownId;
    std::string m_peerId;
    std::string m_streamId;
    std::string m_sequenceId;
    int m_chunkCounter = 0;
    int m_chunkSize = kDefaultChunkSize;
    PPL_BufferChain m_sendBuffer;
    PPL_RateMeter m_sendRate;
    RefPtr<IPeerStreamSink> m_eventSink;
    // The writable sink is also read by the window-open notice, which runs
    // without the core lock: this small lock guards it.
    std::mutex m_writableSinkLock;
    RefPtr<IPeerStreamSink> m_writableSink;
    RefPtr<StreamSequenceCallback> m_callback;
    std::list<std::pair<std::string, int>> m_upstream;
    int m_lastUpstreamDelivered = -1;
    PeerStreamState m_state = PeerStreamOpen;
    std::int64_t m_lastSendTime = 0;
    bool m_removeSequence = false;
};
