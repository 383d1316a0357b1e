#pragma once

#include "core/runtime/BufferChain.h"
#include "core/runtime/RateMeter.h"
#include "core/live/RefCounted.h"
#include "netcore/streams/IPeerStreamSink.h"

#include <cstddef>
#include <cstdint>
#include <string>

class PeerStreamManager;

namespace peer_stream {
class CloseStream;
class StreamControlMessage;
} // namespace peer_stream

// The receiving end of a peer stream: buffers the chunks that arrive in
// order until its user reads them, sends short texts back and may close the
// stream from this end. Every operation takes the core lock. Made as
// RefCountImpl<IncomingPeerStream>.
class IncomingPeerStream : public IRefCounted {
public:
    // Acknowledgements follow the hand-over, not the reading: a reader slower
    // than the link would let the buffer grow without end. Past this the
    // stream is closed from this end and the reader fails.
    static constexpr std::size_t kReceiveLimit = 32u << 20;

    IncomingPeerStream(PeerStreamManager& manager, const std::string& peerId, const std::string& streamId);
    IncomingPeerStream(const IncomingPeerStream&) = delete;
    IncomingPeerStream& operator=(const IncomingPeerStream&) = delete;

    // Up to `capacity` buffered bytes: 0 with `count` set. With nothing
    // buffered: 0 (count untouched) while open, VNC_Closed once closed.
    [[nodiscard]] int Read(void* buffer, int capacity, int& count);
    // Closes from this end ("RemoteCloseStream", with the word when given);
    // 0 when it was closed already, else the send's result.
    int Close(const std::string* descriptor = nullptr);
    // 0 with the buffered count; VNC_Closed when none is left of a closed stream.
    [[nodiscard]] int GetAvailable(int& available);
    PeerStreamState GetState();
    void SetEventSink(IPeerStreamSink* sink);
    void SetDataSink(IPeerStreamSink* sink);
    double GetRate();
    // Sends a text to the sender, numbered from 0.
    [[nodiscard]] int SendUpstream(const std::string& text);
    // 0 with the closing word (empty when none) once closed, else VNC_InvalidState.
    [[nodiscard]] int GetCloseDescriptor(std::string& text);

    // From the manager, under the lock.
    [[nodiscard]] int OnData(const std::uint8_t* bytes, std::size_t length, int number);
    void OnClose(const peer_stream::CloseStream& close);
    // Going offline: closed and its sinks woken, nothing sent.
    void OnOffline();

    const std::string& GetPeerId() const { return m_peerId; }
    const std::string& GetStreamId() const { return m_streamId; }
    PeerStreamManager& Manager() const { return m_manager; }

private:
    [[nodiscard]] int SendControl(const peer_stream::StreamControlMessage& message);
    // Leaves the open state: keeps the word and tells both sinks.
    void Finish(PeerStreamState state, const std::string* descriptor);

    PeerStreamManager& m_manager;
    std::string m_peerId;
    std::string m_streamId;
    PPL_BufferChain m_receiveBuffer;
    PPL_RateMeter m_receiveRate;
    int m_lastSequenceNumber = -1;
    int m_upstreamCounter = -1;
    int m_lastReceived = -1;
    RefPtr<IPeerStreamSink> m_eventSink;
    RefPtr<IPeerStreamSink> m_dataSink;
    PeerStreamState m_state = PeerStreamOpen;
    std::string m_closeDescriptor;
};
