/*
 * Takes numbered chunks for one stream, holds them until they are read, and sends control messages
 * back to the sender. Data enters through OnData and leaves through Read, and the data sink is
 * told of each chunk taken. Closing by the reader, by the peer or by going offline leads to
 * Finish, which fixes the state and the closing word before waking both sinks. Public calls nest
 * (OnData calls Close, for one), so the core lock has to let its holder take it again.
 */
#include "netcore/streams/IncomingPeerStream.h"

#include "core/runtime/Log.h"
#include "core/threads/PPL_Lock.h"
#include "core/xml/SerializableXMLNode.h"
#include "core/xml/XmlDocument.h"
#include "netcore/streams/IPeerStreamHost.h"
#include "netcore/shared/NetCoreFields.h"
#include "netcore/streams/PeerStreamManager.h"
#include "protocol/StreamControlMessage.h"
#include "protocol/VNCResult.h"
#include "relay/Switchboard.h"
#include "relay/SwitchboardPacketBuilders.h"

#include <algorithm>
#include <memory>

using peer_stream::CloseStream;
using peer_stream::RemoteCloseStream;
using peer_stream::SendUpstreamMessage;
using peer_stream::StreamControlMessage;

IncomingPeerStream::IncomingPeerStream(PeerStreamManager& manager, const std::string& peerId,
                                       const std::string& streamId)
    : m_manager(manager), m_peerId(peerId), m_streamId(streamId), m_receiveRate(manager.GetClock())
{
}

// Buffered bytes are served before the state is looked at, so a closed stream can still be
// drained. With 300 bytes held and a capacity of 200, calls give 200, then 100, then VNC_Closed if
// the stream has closed. While it is open and empty, `count` is not written, so the caller should
// set it to 0 beforehand.
int IncomingPeerStream::Read(void* buffer, int capacity, int& count)
{
    PPL_AutoLock guard(m_manager.GetLock());
    const std::size_t held = m_receiveBuffer.GetUnreadCount();
    if (held > 0) {
        // A negative capacity counts as 0 rather than turning into a huge unsigned size.
        const std::size_t take = std::min(held, static_cast<std::size_t>(std::max(capacity, 0)));
        if (!m_receiveBuffer.CopyOut(buffer, take))
            return VNC_Error;
        (void)m_receiveBuffer.Consume(take);
        count = static_cast<int>(take);
        return VNC_OK;
    }
    switch (m_state) {
    case PeerStreamOpen:
        return VNC_OK;
    case PeerStreamClosedByPeer:
    case PeerStreamClosedHere:
        return VNC_Closed;
    default:
        return VNC_Error;
    }
}

int IncomingPeerStream::GetAvailable(int& available)
{
    PPL_AutoLock guard(m_manager.GetLock());
    available = static_cast<int>(m_receiveBuffer.GetUnreadCount());
    // `available` is written in both cases; VNC_Closed comes only when no byte is left to read.
    return available == 0 && m_state != PeerStreamOpen ? VNC_Closed : VNC_OK;
}

int IncomingPeerStream::Close(const std::string* descriptor)
{
    PPL_AutoLock guard(m_manager.GetLock());
    // Comes before the state test, so the stream leaves the manager's table even on a repeated
    // Close.
    m_manager.RemoveIncoming(*this);
    if (m_state != PeerStreamOpen)
        return VNC_OK;
    StreamControlMessage message;
    message.RemoteCloseStream = std::make_unique<RemoteCloseStream>();
    if (descriptor)
        message.RemoteCloseStream->Descriptor = *descriptor;
    const int sent = SendControl(message);
    // The stream counts as closed even if the message could not be sent; the caller learns of that
    // only from the returned result. Unread bytes stay readable.
    Finish(PeerStreamClosedHere, descriptor);
    return sent;
}

// The caller holds the core lock and has seen the state as open, so the sinks hear of one close
// only. State and word are stored first, because a sink may call GetState or GetCloseDescriptor
// from inside its notice.
void IncomingPeerStream::Finish(PeerStreamState state, const std::string* descriptor)
{
    m_state = state;
    if (descriptor)
        m_closeDescriptor = *descriptor;
    // The sinks may drop themselves from the stream while they are told.
    const RefPtr<IPeerStreamSink> data = m_dataSink;
    const RefPtr<IPeerStreamSink> events = m_eventSink;
    if (data)
        data->OnStreamEvent();
    // The event sink can tell a missing word (null) from an empty one; GetCloseDescriptor gives an
    // empty text for both.
    if (events)
        events->OnStreamText(descriptor);
}

// The caller holds the core lock. Messages to the sender travel on a sequence named by the
// stream's own id, and the client's id is asked for anew each time.
int IncomingPeerStream::SendControl(const StreamControlMessage& message)
{
    std::string xml;
    try {
        SaveXmlToString(message, xml);
    } catch (const XMLBindingException& error) {
        PPL_LogPrint(1, "Serialization error: %s", error.what());
        return VNC_SerializationError;
    }
    std::string ownId;
    Switchboard* const relay = m_manager.GetSwitchboard();
    if (!relay || !m_manager.GetHost().GetOwnId(ownId))
        return VNC_Error;
    const SwitchboardPacketPtr packet = NewSwitchboardPacket();
    BuildSequencedDataPacket(*packet, ownId, m_peerId, m_streamId, NetCoreField::StreamCtl);
    packet->AddHeader(NetCoreField::StreamID, m_streamId);
    packet->SetBody(xml.data(), static_cast<std::uint32_t>(xml.size()));
    return relay->SendPacket(packet, ownId, m_peerId, m_streamId) == SwitchboardResult::NoError ? VNC_OK : VNC_Error;
}

PeerStreamState IncomingPeerStream::GetState()
{
    PPL_AutoLock guard(m_manager.GetLock());
    return m_state;
}

void IncomingPeerStream::SetEventSink(IPeerStreamSink* sink)
{
    PPL_AutoLock guard(m_manager.GetLock());
    m_eventSink = sink;
}

void IncomingPeerStream::SetDataSink(IPeerStreamSink* sink)
{
    PPL_AutoLock guard(m_manager.GetLock());
    m_dataSink = sink;
}

double IncomingPeerStream::GetRate()
{
    PPL_AutoLock guard(m_manager.GetLock());
    return m_receiveRate.GetRate();
}

int IncomingPeerStream::SendUpstream(const std::string& text)
{
    PPL_AutoLock guard(m_manager.GetLock());
    // The counter starts at -1, so the first text is number 0, which is the number a new sending
    // end waits for.
    ++m_upstreamCounter;
    StreamControlMessage message;
    message.SendUpstreamMessage = std::make_unique<SendUpstreamMessage>();
    message.SendUpstreamMessage->SequenceNumber = m_upstreamCounter;
    message.SendUpstreamMessage->MessageBody = text;
    return SendControl(message);
}

int IncomingPeerStream::GetCloseDescriptor(std::string& text)
{
    PPL_AutoLock guard(m_manager.GetLock());
    if (m_state != PeerStreamClosedByPeer && m_state != PeerStreamClosedHere)
        return VNC_InvalidState;
    text = m_closeDescriptor;
    return VNC_OK;
}

// Takes only the chunk that directly follows the last one. After chunk 4, number 5 is accepted,
// while 4 or 7 is ignored with VNC_OK and leaves the expected number at 5.
int IncomingPeerStream::OnData(const std::uint8_t* bytes, std::size_t length, int number)
{
    PPL_AutoLock guard(m_manager.GetLock());
    if (m_state != PeerStreamOpen)
        return VNC_Closed;
    if (number != m_lastReceived + 1)
        return VNC_OK;
    m_lastReceived = number;
    // The limit is 33554432 bytes, and reaching it exactly is allowed. With 33550000 unread, a
    // chunk of 16384 would go over, so the stream is closed. The buffer is emptied before Close,
    // so the woken reader gets VNC_Closed instead of a cut piece of data.
    if (m_receiveBuffer.GetUnreadCount() + length > kReceiveLimit) {
        PPL_LogPrint(1, "Stream %s of %s: reader too slow, closing.", m_streamId.c_str(), m_peerId.c_str());
        (void)m_receiveBuffer.Consume(m_receiveBuffer.GetUnreadCount());
        (void)Close(&NetCoreField::Canceled);
        return VNC_SizeTooLarge;
    }
    if (!m_receiveBuffer.Append(bytes, length))
        return VNC_Error;
    m_receiveRate.AddBytes(static_cast<int>(length));
    // The local reference keeps the sink alive if it unsets itself during the notice.
    if (const RefPtr<IPeerStreamSink> data = m_dataSink)
        data->OnStreamEvent();
    return VNC_OK;
}

void IncomingPeerStream::OnClose(const CloseStream& close)
{
    PPL_AutoLock guard(m_manager.GetLock());
    m_manager.RemoveIncoming(*this);
    m_lastSequenceNumber = close.LastSequenceNumber;
    if (m_state != PeerStreamOpen)
        return;
    // Bytes received before the close stay in the buffer for Read. No answer is sent to the peer.
    Finish(PeerStreamClosedByPeer, close.Descriptor ? &*close.Descriptor : nullptr);
}

void IncomingPeerStream::OnOffline()
{
    PPL_AutoLock guard(m_manager.GetLock());
    m_manager.RemoveIncoming(*this);
    if (m_state != PeerStreamOpen)
        return;
    // Both sinks see an ordinary close with the canceled word, so a waiting reader ends as it
    // would after Close.
    Finish(PeerStreamClosedHere, &NetCoreField::Canceled);
}
