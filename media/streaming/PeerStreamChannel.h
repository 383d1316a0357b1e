#pragma once

#include "core/live/RefCounted.h"
#include "media/streaming/IMediaStreamChannel.h"

#include <cstddef>

class Clock;
class OutgoingPeerStream;
class StreamWriteWaiter;

// A media stream's channel over the sending end of a peer stream. A write
// waits for room in the stream's window for as long as the stream stays
// open: a writer that stops moving is the stream manager's to time out, by
// closing the stream. What the viewer sends back (its texts) and the
// stream's end reach the upstream listener. The channel holds the stream;
// the stream holds the channel's two sinks only until the channel goes.
class PeerStreamChannel final : public IMediaStreamChannel {
public:
    PeerStreamChannel(OutgoingPeerStream* stream, Clock& clock);
    ~PeerStreamChannel() override;
    PeerStreamChannel(const PeerStreamChannel&) = delete;
    PeerStreamChannel& operator=(const PeerStreamChannel&) = delete;

    bool Write(const void* bytes, std::size_t length) override;
    void SetChunkSize(std::size_t bytes) override;
    void Flush() override;
    void Close() override;
    void SetUpstreamListener(IUpstreamListener* listener) override;

private:
    class Upstream;

    RefPtr<OutgoingPeerStream> m_stream;
    RefPtr<StreamWriteWaiter> m_writer;
    RefPtr<Upstream> m_upstream;
};
