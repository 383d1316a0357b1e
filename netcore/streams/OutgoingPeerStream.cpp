/*
 * Cuts written bytes into numbered chunks and sends them, with the opening and closing messages,
 * on one relay sequence. Init must succeed before SendOpen, and writes follow: Write checks the
 * room through GetWritable, buffers the bytes and lets Pump send full chunks. Close, OnRemoteClose
 * and OnSequenceEnded each end the stream once, taking it off the manager and the relay before
 * waking the sinks. Texts from the receiver come back through OnUpstreamMessage, which puts them
 * in order. Public calls nest under the core lock, so its holder must be able to take it again.
 */
#include "netcore/streams/OutgoingPeerStream.h"

#include "core/runtime/Log.h"
#include "core/threads/PPL_Lock.h"
#include "core/xml/SerializableXMLNode.h"
#include "core/xml/XmlDocument.h"
#include "netcore/streams/IPeerStreamHost.h"
#include "netcore/shared/NetCoreFields.h"
#include "netcore/streams/PeerStreamManager.h"
#include "netcore/streams/StreamSequenceCallback.h"
#include "protocol/StreamControlMessage.h"
#include "protocol/VNCResult.h"
#include "relay/Switchboard.h"
#include "relay/SwitchboardPacketBuilders.h"

#include <algorithm>
#include <chrono>
#include <memory>

using peer_stream::OpenStream;
using peer_stream::CloseStream;
using peer_stream::StreamControlMessage;

OutgoingPeerStream::OutgoingPeerStream(PeerStreamManager& manager)
    : m_manager(manager), m_sendRate(manager.GetClock())
{
}

// The sequence is retired only when the last reference goes, not at Close, and only if Init was
// told to do so. Streams that share a sequence with others must leave that flag off.
OutgoingPeerStream::~OutgoingPeerStream()
{
    if (m_removeSequence)
        m_manager.RetireSequence(m_ownId, m_peerId, m_sequenceId);
}

int OutgoingPeerStream::Init(const std::string& peerId, const std::string& streamId, const std::string& sequenceId,
                             int chunkSize, bool removeSequence)
{
    m_peerId = peerId;
    m_streamId = streamId;
    m_sequenceId = sequenceId;
    // The lower bound matters: with a chunk size of 0, Pump would take nothing from a filled
    // buffer and loop forever. A request for 0 becomes 1, and 250000 becomes 100000.
    m_chunkSize = std::clamp(chunkSize, 1, kMaxChunkSize);
    m_removeSequence = removeSequence;
    m_lastSendTime = 0;
    Switchboard* const relay = m_manager.GetSwitchboard();
    if (!m_manager.GetHost().GetOwnId(m_ownId) || !relay)
        return VNC_NotRunning;
    // The callback is given this stream's plain pointer and is kept so that Unregister can name
    // the same listener later.
    m_callback = MakeRefCounted<StreamSequenceCallback>(this);
    (void)relay->AddSequenceListener(m_ownId, m_peerId, m_sequenceId, m_callback.get());
    return VNC_OK;
}

int OutgoingPeerStream::SendOpen(const std::string& descriptor)
{
    StreamControlMessage message;
    message.OpenStream = std::make_unique<OpenStream>();
    message.OpenStream->Descriptor = descriptor;
    // The route has to be ready first, because the opening message is the first packet this stream
    // sends.
    m_manager.GetHost().PreparePeerRoute(m_peerId);
    return SendControl(message);
}

int OutgoingPeerStream::SendControl(const StreamControlMessage& message)
{
    std::string xml;
    try {
        SaveXmlToString(message, xml);
    } catch (const XMLBindingException& error) {
        PPL_LogPrint(1, "Serialization error: %s", error.what());
        return VNC_SerializationError;
    }
    Switchboard* const relay = m_manager.GetSwitchboard();
    if (!relay)
        return VNC_Error;
    const SwitchboardPacketPtr packet = NewSwitchboardPacket();
    // Control messages use the same sequence as the data, which keeps the close behind the chunks
    // sent before it. The stream id header tells apart streams that share a sequence.
    BuildSequencedDataPacket(*packet, m_ownId, m_peerId, m_sequenceId, NetCoreField::StreamCtl);
    packet->AddHeader(NetCoreField::StreamID, m_streamId);
    packet->SetBody(xml.data(), static_cast<std::uint32_t>(xml.size()));
    return relay->SendPacket(packet, m_ownId, m_peerId, m_sequenceId) == SwitchboardResult::NoError ? VNC_OK
                                                                                                     : VNC_Error;
}

// Bytes wait in the buffer until a chunk is full. With a chunk size of 16384 and 10000 bytes held,
// a write of 6384 completes the chunk and sends it, while 6385 is refused whole. Shorter
// remainders leave only through Flush or Close.
int OutgoingPeerStream::Write(const void* bytes, int length)
{
    PPL_AutoLock guard(m_manager.GetLock());
    int writable = 0;
    if (const int result = GetWritable(writable); result != VNC_OK)
        return result;
    if (length < 0 || length > writable)
        return VNC_SizeTooLarge;
    if (!m_sendBuffer.Append(bytes, static_cast<std::size_t>(length)))
        return VNC_Error;
    if (m_sendBuffer.GetUnreadCount() < static_cast<std::size_t>(m_chunkSize))
        return VNC_OK;
    return Pump(false);
}

int OutgoingPeerStream::GetWritable(int& writable)
{
    PPL_AutoLock guard(m_manager.GetLock());
    if (m_state != PeerStreamOpen)
        return VNC_Closed;
    Switchboard* const relay = m_manager.GetSwitchboard();
    // No route to the peer (the core went offline, or the peer's connection
    // is gone): nothing will ever make room, so a writer must not wait for it.
    if (!relay || relay->IsClientReachable(m_peerId) != SwitchboardResult::NoError)
        return VNC_CannotTransport;
    int room = 0;
    // A sequence that is gone has no room: its end closes the stream soon.
    if (relay->GetSequenceSendRoom(m_ownId, m_peerId, m_sequenceId, room) != SwitchboardResult::NoError ||
        room <= 0) {
        writable = 0;
        return VNC_OK;
    }
    // Kept from going negative, since more than a chunk can be held when SetChunkSize lowered the
    // size and sending then failed.
    writable = std::max(0, m_chunkSize - static_cast<int>(m_sendBuffer.GetUnreadCount()));
    return VNC_OK;
}

// The caller holds the core lock. Without `flush` only full chunks go out; with it the short rest
// goes too. If 40000 bytes are held when the chunk size drops to 16384, two chunks are sent and
// 7232 bytes stay until a flush. Window room is not checked here, only in GetWritable, so a flush
// goes out even when the window is full.
int OutgoingPeerStream::Pump(bool flush)
{
    if (m_state != PeerStreamOpen)
        return VNC_Closed;
    Switchboard* const relay = m_manager.GetSwitchboard();
    if (!relay || relay->IsClientReachable(m_peerId) != SwitchboardResult::NoError)
        return VNC_CannotTransport;
    for (;;) {
        const std::size_t held = m_sendBuffer.GetUnreadCount();
        const auto chunk = static_cast<std::size_t>(m_chunkSize);
        if (held == 0 || (!flush && held < chunk))
            return VNC_OK;
        const std::size_t take = std::min(held, chunk);
        // The buffer is a chain of pieces, so the chunk is first made contiguous; the single
        // pointer from PeekFront then covers all of it.
        if (!m_sendBuffer.Coalesce(take))
            return VNC_Error;
        std::size_t contiguous = 0;
        const char* front = m_sendBuffer.PeekFront(contiguous);
        const SwitchboardPacketPtr packet = NewSwitchboardPacket();
        BuildSequencedDataPacket(*packet, m_ownId, m_peerId, m_sequenceId, NetCoreField::StreamData);
        packet->AddHeader(NetCoreField::StreamID, m_streamId);
        // Numbers start at 0 and rise by one for each chunk, as the receiving end accepts only the
        // next number in line.
        packet->AddIntHeader(NetCoreField::StreamSeqNum, m_chunkCounter++);
        // `front` points into the send buffer, so the body must be set before those bytes are
        // consumed.
        packet->SetBody(front, static_cast<std::uint32_t>(take));
        (void)m_sendBuffer.Consume(take);
        if (relay->SendPacket(packet, m_ownId, m_peerId, m_sequenceId) != SwitchboardResult::NoError)
            return VNC_Error;
        m_sendRate.AddBytes(static_cast<int>(take));
        m_lastSendTime =
            std::chrono::duration_cast<std::chrono::seconds>(m_manager.GetClock().WallNow().time_since_epoch())
                .count();
    }
}

int OutgoingPeerStream::SetChunkSize(int value)
{
    PPL_AutoLock guard(m_manager.GetLock());
    m_chunkSize = std::clamp(value, 1, kMaxChunkSize);
    // A smaller size can turn what is already buffered into one or more full chunks, which are
    // sent at once.
    if (m_sendBuffer.GetUnreadCount() >= static_cast<std::size_t>(m_chunkSize))
        return Pump(false);
    return VNC_OK;
}

int OutgoingPeerStream::Flush()
{
    PPL_AutoLock guard(m_manager.GetLock());
    return Pump(true);
}

// The order matters: Pump refuses to send once the state has left open, so the rest is flushed
// before the state changes, and the closing message follows the last chunk. The stream ends closed
// even when the flush fails, and the flush's result is what the caller gets.
int OutgoingPeerStream::Close(const std::string* descriptor)
{
    PPL_AutoLock guard(m_manager.GetLock());
    Unregister();
    if (m_state != PeerStreamOpen)
        return VNC_Closed;
    const int flushed = Pump(true);
    m_state = PeerStreamClosedHere;
    StreamControlMessage message;
    message.CloseStream = std::make_unique<CloseStream>();
    // The number of the last chunk: 2 after three chunks, -1 when no data was sent.
    message.CloseStream->LastSequenceNumber = m_chunkCounter - 1;
    if (descriptor)
        message.CloseStream->Descriptor = *descriptor;
    (void)SendControl(message);
    NotifySinks();
    return flushed;
}

// May run again after the stream has closed: the cleared callback marks the listener as already
// removed. If the relay is gone, there is no listener to take off and the callback is just
// dropped.
void OutgoingPeerStream::Unregister()
{
    m_manager.RemoveOutgoing(*this);
    if (!m_callback)
        return;
    if (Switchboard* relay = m_manager.GetSwitchboard())
        (void)relay->RemoveSequenceListener(m_ownId, m_peerId, m_sequenceId, m_callback.get());
    m_callback = nullptr;
}

// Hands out a counted reference, so the sink can be called after the small lock is released and
// stays alive even if it is replaced meanwhile.
RefPtr<IPeerStreamSink> OutgoingPeerStream::WritableSink()
{
    std::lock_guard guard(m_writableSinkLock);
    return m_writableSink;
}

// The callers hold the core lock and have already set the new state, so a sink that asks for it
// sees why it was woken.
void OutgoingPeerStream::NotifySinks()
{
    if (const RefPtr<IPeerStreamSink> sink = m_eventSink)
        sink->OnStreamEvent();
    if (const RefPtr<IPeerStreamSink> sink = WritableSink())
        sink->OnStreamEvent();
}

PeerStreamState OutgoingPeerStream::GetState()
{
    PPL_AutoLock guard(m_manager.GetLock());
    return m_state;
}

void OutgoingPeerStream::SetEventSink(IPeerStreamSink* sink)
{
    PPL_AutoLock guard(m_manager.GetLock());
    m_eventSink = sink;
}

void OutgoingPeerStream::SetWritableSink(IPeerStreamSink* sink)
{
    PPL_AutoLock guard(m_manager.GetLock());
    // Declared before the small lock's guard so that it is destroyed after it: if this was the
    // last reference, the old sink's destructor runs with the small lock already free.
    RefPtr<IPeerStreamSink> old;
    std::lock_guard sinkGuard(m_writableSinkLock);
    old = std::exchange(m_writableSink, RefPtr<IPeerStreamSink>(sink));
}

double OutgoingPeerStream::GetRate()
{
    PPL_AutoLock guard(m_manager.GetLock());
    return m_sendRate.GetRate();
}

std::int64_t OutgoingPeerStream::GetLastSendTime()
{
    PPL_AutoLock guard(m_manager.GetLock());
    return m_lastSendTime;
}

// Delivers texts strictly by number, holding early ones back. After number 4, a 7 is queued, 5 is
// delivered at once, and 6 then releases both 6 and 7. Numbers up to 4 are ignored as repeats, and
// those above 68 fall outside the window.
int OutgoingPeerStream::OnUpstreamMessage(const std::string& text, int number)
{
    if (number <= m_lastUpstreamDelivered || number - m_lastUpstreamDelivered > kUpstreamWindow)
        return VNC_OK;
    // The list stays sorted by number, so this finds either the same number, a repeat to ignore,
    // or the place to insert before.
    auto place = std::find_if(m_upstream.begin(), m_upstream.end(),
                              [number](const auto& queued) { return queued.second >= number; });
    if (place != m_upstream.end() && place->second == number)
        return VNC_OK;
    m_upstream.insert(place, {text, number});
    // Without a sink the text stays queued; it is delivered when a later new text arrives after a
    // sink has been set.
    if (!m_eventSink)
        return VNC_NotHandled;
    const RefPtr<IPeerStreamSink> sink = m_eventSink;
    while (!m_upstream.empty() && m_upstream.front().second == m_lastUpstreamDelivered + 1) {
        // The text is taken out and counted before the sink is called, so a sink that calls back
        // into the stream finds the queue up to date.
        const std::string next = std::move(m_upstream.front().first);
        m_lastUpstreamDelivered = m_upstream.front().second;
        m_upstream.pop_front();
        sink->OnStreamText(&next);
    }
    return VNC_OK;
}

// Bytes still in the buffer are not sent, since the receiver has stopped listening.
void OutgoingPeerStream::OnRemoteClose()
{
    PPL_AutoLock guard(m_manager.GetLock());
    Unregister();
    if (m_state != PeerStreamOpen)
        return;
    m_state = PeerStreamClosedByPeer;
    NotifySinks();
}

void OutgoingPeerStream::OnSequenceEnded()
{
    PPL_AutoLock guard(m_manager.GetLock());
    Unregister();
    if (m_state != PeerStreamOpen)
        return;
    // This state is kept apart from a close by either end, so GetState shows that the sequence
    // ended beneath the stream.
    m_state = PeerStreamSequenceEnded;
    NotifySinks();
}

void OutgoingPeerStream::OnWindowOpen()
{
    // Goes through WritableSink because SetWritableSink may be replacing the sink on another
    // thread at this moment.
    if (const RefPtr<IPeerStreamSink> sink = WritableSink())
        sink->OnStreamEvent();
}
