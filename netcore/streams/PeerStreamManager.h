#pragma once

#include "core/threads/Clock.h"
#include "core/live/RefCounted.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

class IPeerStreamHost;
class IncomingPeerStream;
class OutgoingPeerStream;
class PPL_Lock;
class PPL_Thread;
class Switchboard;
class SwitchboardPacket;

namespace peer_stream {
class StreamControlMessage;
} // namespace peer_stream

// The open peer streams of this client, by (stream id, peer id): the ones it
// sends and the ones it receives, and the handling of arriving stream
// packets. Every operation runs under the host's lock (the core lock), which
// the caller may already hold.
class PeerStreamManager {
public:
    PeerStreamManager(IPeerStreamHost& host, Clock& clock);
    // Joins the threads that ended streams; the relay is gone by then.
    ~PeerStreamManager();
    PeerStreamManager(const PeerStreamManager&) = delete;
    PeerStreamManager& operator=(const PeerStreamManager&) = delete;

    // Opens a stream to the peer and sends "OpenStream" with the descriptor.
    // `chunkSize` is taken at most kMaxChunkSize and given back as taken.
    // 0, VNC_DuplicateId when (stream id, peer) is open, or the send's result
    // (the stream is then registered all the same, as the peer may have it).
    [[nodiscard]] int OpenStream(const std::string& peerId, const std::string& descriptor,
                                 const std::string& streamId, const std::string& sequenceId, int* chunkSize,
                                 RefPtr<OutgoingPeerStream>* stream, bool removeSequence);
    // Closes every stream of the peer from this end. 0.
    int CloseStreamsOfPeer(const std::string& peerId);
    // Going offline: every stream is closed and its sinks woken, nothing is
    // sent, both tables empty.
    void Clear();
    // The relay is going away: nothing reaches it any more.
    void DetachRelay();
    // Waits for the threads that ended streams. Without the lock.
    void JoinEndThreads();

    // An arriving chunk or control document. VNCResult values.
    [[nodiscard]] int OnStreamData(const std::string& sender, const std::string& streamId,
                                   const std::uint8_t* bytes, std::size_t length, int number);
    [[nodiscard]] int OnStreamControl(const std::string& sender, const std::string& streamId,
                                      const peer_stream::StreamControlMessage& message);

    std::size_t OutgoingCount();
    std::size_t IncomingCount();

    // For the streams.
    PPL_Lock* GetLock();
    IPeerStreamHost& GetHost() { return m_host; }
    Clock& GetClock() { return m_clock; }
    // Null once the relay is detached. Under the lock.
    Switchboard* GetSwitchboard();
    void RemoveOutgoing(const OutgoingPeerStream& stream);
    void RemoveIncoming(const IncomingPeerStream& stream);
    // Runs OnSequenceEnded of the stream on a thread of its own.
    void EndStreamLater(RefPtr<OutgoingPeerStream> stream);
    // A media stream is gone: its relay sequence is removed once everything
    // queued on it went out (removing it at once would drop the stream's
    // tail and its close). Takes the lock.
    void RetireSequence(const std::string& ownId, const std::string& peerId, const std::string& sequenceId);
    // The core's timer pass: removes retired sequences that have drained.
    void OnTimer();

private:
    using Key = std::pair<std::string, std::string>; // stream id, peer id

    [[nodiscard]] int OnOpenStream(const std::string& sender, const std::string& streamId,
                                   const std::string& descriptor);
    [[nodiscard]] int AcceptStream(const std::string& sender, const std::string& streamId,
                                   const std::string& descriptor, IncomingPeerStream& stream);

    struct EndThread {
        std::unique_ptr<PPL_Thread> thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    IPeerStreamHost& m_host;
    Clock& m_clock;
    std::map<Key, RefPtr<IncomingPeerStream>> m_incoming;
    std::map<Key, RefPtr<OutgoingPeerStream>> m_outgoing;
    // Retired sequences by (own id, peer id, sequence id).
    std::set<std::tuple<std::string, std::string, std::string>> m_retiring;
    bool m_relayDetached = false;
    std::mutex m_endThreadsLock;
    std::vector<EndThread> m_endThreads;
};

// The packet handler's branches for stream packets: both answer
// SwitchboardResult values (7 for a packet without the needed headers).
[[nodiscard]] int OnStreamDataPacket(PeerStreamManager& manager, const SwitchboardPacket& packet);
[[nodiscard]] int OnStreamControlPacket(PeerStreamManager& manager, const SwitchboardPacket& packet);
