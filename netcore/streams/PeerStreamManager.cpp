/*
 * Keeps the streams open with other peers, one table for each direction, and routes arriving
 * packets to them. OnStreamDataPacket and OnStreamControlPacket read the headers and body, then
 * OnStreamData and OnStreamControl look the stream up by stream id and sender and hold a reference
 * to it during the call. The tables, the retiring sequences and the detached flag are shared under
 * the host's lock, which has to be reentrant: RetireSequence calls OnTimer while holding it. The
 * list of threads that end streams has a separate lock.
 */
#include "netcore/streams/PeerStreamManager.h"

#include "core/runtime/Log.h"
#include "core/threads/PPL_Lock.h"
#include "core/threads/PPL_Thread.h"
#include "core/xml/SerializableXMLNode.h"
#include "core/xml/XmlDocument.h"
#include "netcore/streams/IPeerStreamHost.h"
#include "netcore/shared/IVadroNetEventHandler.h"
#include "netcore/streams/IncomingPeerStream.h"
#include "netcore/shared/NetCoreFields.h"
#include "netcore/streams/OutgoingPeerStream.h"
#include "netcore/streams/PeerTransferRecords.h"
#include "netcore/streams/PictureReceiver.h"
#include "protocol/StreamControlMessage.h"
#include "protocol/StreamDescriptor.h"
#include "protocol/SwitchboardHeaders.h"
#include "protocol/VNCResult.h"
#include "relay/SequenceSource.h"
#include "relay/Switchboard.h"
#include "relay/SwitchboardPacket.h"
#include "relay/SwitchboardTypes.h"

#include <cstdlib>

using peer_stream::OpenStream;
using peer_stream::CloseStream;
using peer_stream::RemoteCloseStream;
using peer_stream::SendUpstreamMessage;
using peer_stream::StreamControlMessage;

namespace {

// Copies references out of a table, so the caller can close the streams while the table changes. A
// null `peerId` takes every stream, otherwise the second half of the key has to match. The caller
// holds the lock.
template <class Stream>
std::vector<RefPtr<Stream>> StreamsOf(const std::map<std::pair<std::string, std::string>, RefPtr<Stream>>& table,
                                      const std::string* peerId)
{
    std::vector<RefPtr<Stream>> streams;
    for (const auto& [key, stream] : table)
        if (!peerId || key.second == *peerId)
            streams.push_back(stream);
    return streams;
}

} // namespace

PeerStreamManager::PeerStreamManager(IPeerStreamHost& host, Clock& clock) : m_host(host), m_clock(clock) {}

// The streams are made with a reference to this manager, so no thread may still be ending one when
// the members go.
PeerStreamManager::~PeerStreamManager()
{
    JoinEndThreads();
}

PPL_Lock* PeerStreamManager::GetLock()
{
    return m_host.GetLock();
}

Switchboard* PeerStreamManager::GetSwitchboard()
{
    return m_relayDetached ? nullptr : m_host.GetSwitchboard();
}

int PeerStreamManager::OpenStream(const std::string& peerId, const std::string& descriptor,
                                  const std::string& streamId, const std::string& sequenceId, int* chunkSize,
                                  RefPtr<OutgoingPeerStream>* stream, bool removeSequence)
{
    PPL_AutoLock guard(GetLock());
    const Key key{streamId, peerId};
    if (m_outgoing.count(key))
        return VNC_DuplicateId;
    // A new stream takes over a sequence of the same name still draining.
    std::string ownId;
    // Left in the set, the entry would let a later OnTimer pass remove the sequence from under the
    // new stream as soon as its window is whole.
    if (m_host.GetOwnId(ownId))
        m_retiring.erase({ownId, peerId, sequenceId});
    const auto opened = MakeRefCounted<OutgoingPeerStream>(*this);
    const int requested = chunkSize ? *chunkSize : OutgoingPeerStream::kDefaultChunkSize;
    if (const int result = opened->Init(peerId, streamId, sequenceId, requested, removeSequence); result != VNC_OK)
        return result;
    // Written only after Init succeeded: a call that fails before this leaves the caller's number
    // as it was.
    if (chunkSize)
        *chunkSize = std::min(requested, OutgoingPeerStream::kMaxChunkSize);
    // Registered, and handed to the caller, before the send, so a failing SendOpen still leaves a
    // stream that can be found and closed.
    m_outgoing.emplace(key, opened);
    if (stream)
        *stream = opened;
    return opened->SendOpen(descriptor);
}

int PeerStreamManager::CloseStreamsOfPeer(const std::string& peerId)
{
    // Held over both loops, so no stream to this peer is registered between them. The results of
    // Close are dropped: one failure does not keep the remaining streams open.
    PPL_AutoLock guard(GetLock());
    // Copies: closing removes the records.
    for (const auto& stream : StreamsOf(m_incoming, &peerId))
        (void)stream->Close();
    for (const auto& stream : StreamsOf(m_outgoing, &peerId))
        (void)stream->Close();
    return VNC_OK;
}

void PeerStreamManager::Clear()
{
    PPL_AutoLock guard(GetLock());
    // The copies keep the streams alive once the tables are emptied. Emptying comes before the
    // notifications, so whatever these set off finds no stream in the tables, and a RemoveIncoming
    // or RemoveOutgoing call does nothing.
    const auto incoming = StreamsOf(m_incoming, nullptr);
    const auto outgoing = StreamsOf(m_outgoing, nullptr);
    m_incoming.clear();
    m_outgoing.clear();
    for (const auto& stream : incoming)
        stream->OnOffline();
    for (const auto& stream : outgoing)
        stream->OnSequenceEnded();
}

// From here GetSwitchboard answers null and RetireSequence ignores its calls. Sequences still
// draining are forgotten without a RemoveSequence.
void PeerStreamManager::DetachRelay()
{
    PPL_AutoLock guard(GetLock());
    m_relayDetached = true;
    m_retiring.clear();
}

void PeerStreamManager::RetireSequence(const std::string& ownId, const std::string& peerId,
                                       const std::string& sequenceId)
{
    PPL_AutoLock guard(GetLock());
    if (m_relayDetached)
        return;
    m_retiring.emplace(ownId, peerId, sequenceId);
    // Run at once, so a sequence that has already drained is removed now instead of at the next
    // timer pass.
    OnTimer();
}

void PeerStreamManager::OnTimer()
{
    PPL_AutoLock guard(GetLock());
    Switchboard* const relay = GetSwitchboard();
    for (auto next = m_retiring.begin(); next != m_retiring.end();) {
        const auto& [ownId, peerId, sequenceId] = *next;
        int room = 0;
        // Without a relay the sequence counts as not found, so its entry is dropped below and does
        // not stay in the set for good.
        const SwitchboardResult found =
            relay ? relay->GetSequenceWindowRoom(ownId, peerId, sequenceId, room) : SwitchboardResult::NotFound;
        // Nothing waits to go out once the window is whole again.
        if (found == SwitchboardResult::NoError && room < SequenceSource::kWindow) {
            ++next;
            continue;
        }
        // A sequence the relay does not report needs no removal, only its entry goes. The names
        // are references into that entry, so they are used before the erase.
        if (found == SwitchboardResult::NoError)
            (void)relay->RemoveSequence(ownId, peerId, sequenceId);
        next = m_retiring.erase(next);
    }
}

// Ownership of the job passes to the thread through the raw pointer. The `done` flag is shared
// between the job and the list, because the job is deleted when the thread function returns while
// the list still reads the flag.
void PeerStreamManager::EndStreamLater(RefPtr<OutgoingPeerStream> stream)
{
    struct Job {
        RefPtr<OutgoingPeerStream> stream;
        std::shared_ptr<std::atomic<bool>> done;
    };
    auto done = std::make_shared<std::atomic<bool>>(false);
    auto* job = new Job{std::move(stream), done};
    // Held from before the thread starts until it is listed, so JoinEndThreads cannot take the
    // list in between and miss a running thread.
    std::lock_guard guard(m_endThreadsLock);
    PPL_Thread* const thread = PPL_CreateThread(
        [](PPL_Thread*, void* arg) {
            std::unique_ptr<Job> owned(static_cast<Job*>(arg));
            owned->stream->OnSequenceEnded();
            // The reference is given up before the flag is set: a thread that reads as done no
            // longer keeps its stream alive.
            owned->stream = nullptr;
            owned->done->store(true);
        },
        job, nullptr);
    if (!thread) {
        // No thread took the job, so it is owned again here and the stream is ended on the
        // caller's thread.
        std::unique_ptr<Job> owned(job);
        owned->stream->OnSequenceEnded();
        return;
    }
    // Threads that are done are joined here, so their number stays small.
    std::erase_if(m_endThreads, [](EndThread& ended) {
        // A thread still at work is skipped, since joining it would hold up the caller until its
        // stream has ended.
        if (!ended.done->load())
            return false;
        (void)ended.thread->Join();
        return true;
    });
    m_endThreads.push_back({std::unique_ptr<PPL_Thread>(thread), done});
}

void PeerStreamManager::JoinEndThreads()
{
    std::vector<EndThread> threads;
    {
        // Only the move runs under the list's lock. The joins come after it, so EndStreamLater is
        // not blocked meanwhile. The core lock must not be held by the caller: RemoveOutgoing
        // takes it, and a thread waiting there could never be joined.
        std::lock_guard guard(m_endThreadsLock);
        threads = std::move(m_endThreads);
    }
    for (auto& ended : threads)
        (void)ended.thread->Join();
}

void PeerStreamManager::RemoveOutgoing(const OutgoingPeerStream& stream)
{
    PPL_AutoLock guard(GetLock());
    const auto found = m_outgoing.find({stream.GetStreamId(), stream.GetPeerId()});
    // The ids alone are not enough: a stream that ends late may find a newer one under the same
    // key, and that one has to stay.
    if (found != m_outgoing.end() && found->second.get() == &stream)
        m_outgoing.erase(found);
}

void PeerStreamManager::RemoveIncoming(const IncomingPeerStream& stream)
{
    PPL_AutoLock guard(GetLock());
    const auto found = m_incoming.find({stream.GetStreamId(), stream.GetPeerId()});
    // Compared by address as in RemoveOutgoing. A stream that OnOpenStream refuses was never in
    // the table.
    if (found != m_incoming.end() && found->second.get() == &stream)
        m_incoming.erase(found);
}

std::size_t PeerStreamManager::OutgoingCount()
{
    PPL_AutoLock guard(GetLock());
    return m_outgoing.size();
}

std::size_t PeerStreamManager::IncomingCount()
{
    PPL_AutoLock guard(GetLock());
    return m_incoming.size();
}

int PeerStreamManager::OnStreamData(const std::string& sender, const std::string& streamId,
                                    const std::uint8_t* bytes, std::size_t length, int number)
{
    PPL_AutoLock guard(GetLock());
    const auto found = m_incoming.find({streamId, sender});
    if (found == m_incoming.end())
        return VNC_InvalidParameter;
    // An own reference, as handling the data may take the stream out of the table and release the
    // table's reference.
    const RefPtr<IncomingPeerStream> stream = found->second;
    return stream->OnData(bytes, length, number);
}

// The first element present decides and the others are ignored. Open and close come from the side
// that sends the stream, so they concern m_incoming; upstream messages and remote closes come from
// the side that receives it, so they concern m_outgoing. VNC_NotHandled means none of the four was
// there.
int PeerStreamManager::OnStreamControl(const std::string& sender, const std::string& streamId,
                                       const StreamControlMessage& message)
{
    PPL_AutoLock guard(GetLock());
    if (message.OpenStream)
        return OnOpenStream(sender, streamId, message.OpenStream->Descriptor);
    if (message.CloseStream) {
        const auto found = m_incoming.find({streamId, sender});
        if (found == m_incoming.end())
            return VNC_InvalidParameter;
        const RefPtr<IncomingPeerStream> stream = found->second;
        stream->OnClose(*message.CloseStream);
        return VNC_OK;
    }
    if (message.SendUpstreamMessage || message.RemoteCloseStream) {
        const auto found = m_outgoing.find({streamId, sender});
        if (found == m_outgoing.end())
            return VNC_InvalidParameter;
        const RefPtr<OutgoingPeerStream> stream = found->second;
        if (message.SendUpstreamMessage)
            return stream->OnUpstreamMessage(message.SendUpstreamMessage->MessageBody,
                                             message.SendUpstreamMessage->SequenceNumber);
        stream->OnRemoteClose();
        return VNC_OK;
    }
    return VNC_NotHandled;
}

// Runs under the lock taken by OnStreamControl. The stream enters the table only once it was
// accepted and is still open, so a refused one is closed without ever being registered.
int PeerStreamManager::OnOpenStream(const std::string& sender, const std::string& streamId,
                                    const std::string& descriptor)
{
    if (m_incoming.count({streamId, sender}))
        return VNC_DuplicateId;
    const auto stream = MakeRefCounted<IncomingPeerStream>(*this, sender, streamId);
    if (const int accepted = AcceptStream(sender, streamId, descriptor, *stream); accepted != VNC_OK) {
        (void)stream->Close();
        return accepted;
    }
    // The sender may have closed it while it was being taken.
    if (stream->GetState() == PeerStreamOpen)
        m_incoming.emplace(Key{streamId, sender}, stream);
    return VNC_OK;
}

// Pictures are received here through a PictureReceiver, other descriptors go to the event handler,
// which gets the stream itself. `picture` is set only after the whole descriptor was read, so a
// parse error leads to the media path.
int PeerStreamManager::AcceptStream(const std::string& sender, const std::string& streamId,
                                    const std::string& descriptor, IncomingPeerStream& stream)
{
    IVadroNetEventHandler* const handler = m_host.GetEventHandler();
    if (!handler)
        return VNC_Declined;
    ccm::StreamDescriptor parsed;
    bool picture = false;
    try {
        LoadXmlFromString(descriptor, parsed);
        picture = parsed.ImageTransfer != nullptr;
    } catch (const XMLBindingException&) {
        // Passed on as it is: the media engine reads it again and refuses it.
    }
    if (!picture)
        return handler->OnMediaStreamRequest(sender, streamId, descriptor, &stream);
    const ccm::ImageTransfer& image = *parsed.ImageTransfer;
    DownloadRecord record{image.FileGUID, image.Size,  image.Signature,         image.SignatureType,
                          image.Status,   image.Token, image.TransformationGUID, sender};
    RefPtr<IRefCounted> sink;
    if (handler->OpenDownloadSink(record, sink) != VNC_OK)
        return VNC_Declined;
    // The announced size is the receiver's measure of success. With Size 20000, a stream that ends
    // at 19999 bytes fails, and one that reaches 20001 is cut off as soon as the excess is read.
    const auto receiver = MakeRefCounted<PictureReceiver>(sink, &stream, image.Size);
    stream.SetDataSink(receiver.get());
    return VNC_OK;
}

int OnStreamDataPacket(PeerStreamManager& manager, const SwitchboardPacket& packet)
{
    std::string sender, streamId, number;
    if (!packet.GetHeader(SwitchboardHeader::SrcClient, sender) || !packet.GetHeader(NetCoreField::StreamID, streamId) ||
        !packet.GetHeader(NetCoreField::StreamSeqNum, number))
        return ResultCode(SwitchboardResult::InvalidPacket);
    (void)manager.OnStreamData(sender, streamId, packet.GetBody(), packet.GetBodyLength(), std::atoi(number.c_str()));
    return ResultCode(SwitchboardResult::NoError);
}

int OnStreamControlPacket(PeerStreamManager& manager, const SwitchboardPacket& packet)
{
    std::string sender, streamId;
    if (!packet.GetHeader(SwitchboardHeader::SrcClient, sender) ||
        !packet.GetHeader(NetCoreField::StreamID, streamId) || packet.GetBodyLength() == 0)
        return ResultCode(SwitchboardResult::InvalidPacket);
    StreamControlMessage message;
    try {
        // The body is passed with its length, so it needs no terminating zero.
        LoadXmlFromString(
            std::string_view(reinterpret_cast<const char*>(packet.GetBody()), packet.GetBodyLength()), message);
    } catch (const XMLBindingException& error) {
        PPL_LogPrint(1, "Serialization error for user: %s - Error: %s", sender.c_str(), error.what());
        return ResultCode(SwitchboardResult::GeneralError);
    }
    // Unlike for data, each result other than VNC_OK, a declined stream or an unhandled message
    // included, is reported as GeneralError.
    return manager.OnStreamControl(sender, streamId, message) == VNC_OK ? ResultCode(SwitchboardResult::NoError)
                                                                        : ResultCode(SwitchboardResult::GeneralError);
}
