#include "media/streaming/PeerStreamChannel.h"

#include "core/runtime/PPL_Result.h"
#include "netcore/streams/IPeerStreamSink.h"
#include "netcore/streams/OutgoingPeerStream.h"
#include "netcore/streams/StreamWriteWaiter.h"
#include "protocol/VNCResult.h"

#include <algorithm>
#include <climits>
#include <mutex>
#include <string>

// The stream's event sink: called under the core lock, so it only hands on
// (the listener queues the work). The close is told once, whichever way the
// stream ended; the stream's event sink hears only of its end.
class PeerStreamChannel::Upstream : public IPeerStreamSink {
public:
    void SetListener(IUpstreamListener* listener)
    {
        const std::lock_guard lock(m_mutex);
        m_listener = listener;
    }

    void OnStreamEvent() override
    {
        const std::lock_guard lock(m_mutex);
        if (m_closed)
            return;
        m_closed = true;
        if (m_listener)
            m_listener->OnStreamClosed();
    }

    void OnStreamText(const std::string* text) override
    {
        const std::lock_guard lock(m_mutex);
        if (text && m_listener && !m_closed)
            m_listener->OnUpstreamMessage(*text);
    }

private:
    std::mutex m_mutex;
    IUpstreamListener* m_listener = nullptr;
    bool m_closed = false;
};

PeerStreamChannel::PeerStreamChannel(OutgoingPeerStream* stream, Clock& clock)
    : m_stream(stream), m_writer(MakeRefCounted<StreamWriteWaiter>(stream, clock)),
      m_upstream(MakeRefCounted<Upstream>())
{
    m_stream->SetWritableSink(m_writer.get());
    m_stream->SetEventSink(m_upstream.get());
}

PeerStreamChannel::~PeerStreamChannel()
{
    // The waiter holds the stream: the stream lets go of it, or the two
    // would keep each other.
    m_stream->SetWritableSink(nullptr);
    m_stream->SetEventSink(nullptr);
}

bool PeerStreamChannel::Write(const void* bytes, std::size_t length)
{
    const auto* next = static_cast<const char*>(bytes);
    while (length > 0) {
        const int piece = static_cast<int>(std::min<std::size_t>(length, INT_MAX));
        if (m_writer->Write(next, piece, PPL_INFINITE) != VNC_OK)
            return false;
        next += piece;
        length -= static_cast<std::size_t>(piece);
    }
    return true;
}

void PeerStreamChannel::SetChunkSize(std::size_t bytes)
{
    (void)m_stream->SetChunkSize(static_cast<int>(std::min<std::size_t>(bytes, OutgoingPeerStream::kMaxChunkSize)));
}

void PeerStreamChannel::Flush()
{
    (void)m_stream->Flush();
}

void PeerStreamChannel::Close()
{
    (void)m_stream->Close();
}

void PeerStreamChannel::SetUpstreamListener(IUpstreamListener* listener)
{
    m_upstream->SetListener(listener);
}
