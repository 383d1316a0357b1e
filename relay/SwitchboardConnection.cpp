/*
 * Runs one relay connection over a non-blocking TCP socket, from connecting or accepting through
 * the login exchange to the close. Received bytes gather in m_input, are cut into frames and go to
 * a handler chosen by m_state; once open, packets other than close and ping pass to the owner's
 * router. Outgoing packets wait in a control and a data queue, or are serialized straight into
 * m_output, and Flush moves them to the socket. Init has to come before Connect or Accept, which
 * use the owner and reactor it stores. Closing ends in CloseSocket, which reports to the owner
 * before it releases the socket.
 */
#include "relay/SwitchboardConnection.h"

#include "core/runtime/Log.h"
#include "core/files/SystemError.h"
#include "core/text/TextFormat.h"
#include "protocol/SwitchboardHeaders.h"
#include "relay/AsyncSocketSelect.h"
#include "relay/EndpointRegistry.h"
#include "relay/Switchboard.h"
#include "relay/SwitchboardConnectionStatus.h"
#include "relay/SwitchboardFrame.h"
#include "relay/SwitchboardPacketBuilders.h"
#include "relay/SwitchboardRouter.h"

#include <chrono>
#include <cinttypes>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <set>
#include <sys/socket.h>

namespace {

// Small packets (acknowledgements, control) go out at once instead of
// waiting for more bytes to fill a segment.
void SetNoDelay(int socket)
{
    const int on = 1;
    (void)setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

} // namespace

void CreateSwitchboardConnection(SwitchboardConnection** out, Clock& clock)
{
    RefCountImpl<SwitchboardConnection>* connection = nullptr;
    RefCountImpl<SwitchboardConnection>::CreateInstance(&connection, clock);
    *out = connection;
}

SwitchboardConnection::SwitchboardConnection(Clock& clock)
    : m_clock(clock), m_receiveMeter(clock), m_sendMeter(clock)
{
    // Creation counts as activity, so an age taken from this time starts here.
    m_lastActivityTime = Now();
}

SwitchboardConnection::~SwitchboardConnection()
{
    // Calls CloseSocket and not Close: Close takes a reference to this object, and releasing that
    // during destruction would start a second destruction.
    CloseSocket();
    PPL_LogPrint(0, "SwitchboardConnection object for (%s) destroyed", GetName().c_str());
}

std::time_t SwitchboardConnection::Now() const
{
    return std::chrono::system_clock::to_time_t(m_clock.WallNow());
}

void SwitchboardConnection::Init(Switchboard* owner, std::uint32_t dataQueueLimit, int routePriority,
                                 int idleTimeout)
{
    m_owner = owner;
    m_dataQueueLimit = dataQueueLimit;
    m_routePriority = routePriority;
    m_idleTimeout = idleTimeout;
    // Read once and kept, so the owner's reactor must exist before Init; registering and rearming
    // go through this pointer.
    m_reactor = owner->GetReactor();
}

void SwitchboardConnection::RegisterWithReactor()
{
    for (const SocketEventKind kind : {SocketReadable, SocketWritable, SocketError})
        m_reactor->Register(m_socket.GetHandle(), kind, this);
}

// Returns true on failure and false once the attempt is under way. The members are set only after
// the socket accepted the connect, so a failed call leaves the object as it was.
bool SwitchboardConnection::Connect(const PPL_SockAddr& address)
{
    std::string dotted;
    address.ToString(dotted);
    std::uint16_t port = 0;
    address.GetPort(port);
    PPL_LogPrint(0, "Connecting to remote peer at: %s, (Port: %hu)", dotted.c_str(), port);
    PPL_StreamSocket socket;
    if (socket.Open() != PPL_OK)
        return true;
    if (socket.SetNonBlocking(true) != PPL_OK || socket.SetReuseAddress(true) != PPL_OK) {
        socket.Close();
        return true;
    }
    // On a non-blocking socket PPL_WOULD_BLOCK is the normal answer: the connect goes on in the
    // background. An immediate PPL_OK takes the same path and also leaves the state at
    // StateConnecting until OnConnected runs.
    const PPL_Result result = socket.Connect(address);
    if (result != PPL_OK && result != PPL_WOULD_BLOCK) {
        socket.Close();
        return true;
    }
    SetNoDelay(socket.GetHandle());
    m_socket = socket;
    m_remoteAddress = address;
    m_state = StateConnecting;
    m_outgoing = true;
    // The owner learns of the connection before the reactor is asked to report events for its
    // socket.
    m_owner->AddConnection(this);
    RegisterWithReactor();
    return false;
}

void SwitchboardConnection::Accept(const PPL_StreamSocket& socket, const PPL_SockAddr& peer)
{
    m_socket = socket;
    SetNoDelay(m_socket.GetHandle());
    m_remoteAddress = peer;
    // Replaces the priority given to Init; accepted connections have 1.
    m_routePriority = 1;
    // The accepting side waits for the peer to speak first; OnOpenRequest answers.
    m_state = StateAwaitingOpen;
    m_connectTime = Now();
    // Silence is measured from the connect, not from an unset time, while nothing has arrived yet.
    m_lastReceiveTime = m_connectTime;
    PPL_LogPrint(1, "Accepting connection from: %s", GetName().c_str());
    m_owner->AddConnection(this);
    RegisterWithReactor();
}

int SwitchboardConnection::OnConnected()
{
    PPL_LogPrint(1, "Connected to remote peer at: %s", GetName().c_str());
    m_connectTime = Now();
    m_lastReceiveTime = m_connectTime;
    // Remembered until the login succeeds: a peer that takes the TCP connect but never answers the
    // OPEN does not count as restored.
    m_reconnected = m_owner->ForgetReconnect(this);
    SwitchboardPacket open;
    BuildOpenPacket(open);
    (void)WritePacket(open);
    // Must be set before OnReadable runs below, since DispatchPacket drops packets that arrive in
    // StateConnecting, and the response would be lost.
    m_state = StateAwaitingOpenResponse;
    if (Flush() == 0)
        OnReadable();
    return 0;
}

int SwitchboardConnection::OnReadableEvent()
{
    // Handling the event can close the connection and make the owner drop its reference; this one
    // keeps the object alive until the method returns.
    RefPtr<SwitchboardConnection> self(this);
    OnReadable();
    return 0;
}

int SwitchboardConnection::OnWritableEvent()
{
    RefPtr<SwitchboardConnection> self(this);
    // Cleared first, because Flush returns at once while the flag is set.
    m_writeBlocked = false;
    Flush();
    return 0;
}

int SwitchboardConnection::OnErrorEvent()
{
    RefPtr<SwitchboardConnection> self(this);
    OnError();
    return 0;
}

int SwitchboardConnection::Poll()
{
    // A connect still under way has nothing to read, and a read would fail.
    if (m_state == StateIdle || m_state == StateConnecting)
        return 0;
    RefPtr<SwitchboardConnection> self(this);
    return OnReadable();
}

// Reads until the socket is empty or kReadBudget is used up, handling the complete frames after
// each read. Returns 1 after an error and 0 otherwise, also when the peer or a packet closed the
// connection.
int SwitchboardConnection::OnReadable()
{
    if (!m_socket.IsOpen())
        return 0;
    PPL_Result result = PPL_WOULD_BLOCK;
    // The budget keeps one busy peer from holding the thread. It is checked before a read, so the
    // last read may go past it by up to its room.
    for (std::size_t taken = 0; taken < kReadBudget;) {
        std::size_t room = 0;
        std::uint8_t* into = m_input.Prepare(m_pendingLength, room);
        std::size_t received = 0;
        result = m_socket.Receive(into, room, received);
        if (result != PPL_OK)
            break;
        m_input.Commit(received);
        taken += received;
        if (received > 0)
            m_lastReceiveTime = Now();
        m_totalReceived += static_cast<std::int64_t>(received);
        m_receiveMeter.AddBytes(static_cast<int>(received));
        const double rate = m_receiveMeter.GetRate();
        if (rate >= m_peakReceiveRate)
            m_peakReceiveRate = rate;
        if (ProcessReceived() != 0) {
            OnError();
            return 1;
        }
        if (!m_socket.IsOpen())
            return 0;
        m_owner->FlushDue();
        // A read that did not fill its room emptied the socket; what comes
        // later is reported again, as is what the budget leaves.
        result = PPL_WOULD_BLOCK;
        // With room for 4096 bytes, a read of 4096 may have left more and the loop goes on, while
        // a read of 1000 ends it.
        if (received < room)
            break;
    }
    if (result == PPL_WOULD_BLOCK) {
        m_reactor->Rearm(m_socket.GetHandle(), SocketReadable);
        return 0;
    }
    if (result == PPL_CLOSED) {
        OnRemoteClose();
        return 0;
    }
    OnError();
    return 1;
}

// Handles the complete frames in m_input and keeps the rest. With two and a half frames buffered,
// two are dispatched, and the half stays with its size in m_pendingLength for the next Prepare.
// Nonzero means the stream cannot be used further.
int SwitchboardConnection::ProcessReceived()
{
    for (;;) {
        // A packet may have closed the connection; what follows it is dropped.
        if (!m_socket.IsOpen())
            return 0;
        const FrameResult frame = PeekSwitchboardFrame(m_input.Data(), m_input.Size());
        if (frame.status == FrameStatus::BadFrame)
            return 1;
        m_pendingLength = frame.size;
        if (frame.status == FrameStatus::Incomplete)
            return 0;
        const int parsed = ParsePacket();
        if (parsed != 0)
            return parsed;
    }
}

// Expects a complete frame of m_pendingLength bytes at the front of the input. The frame is
// consumed before it is dispatched, and also when it cannot be parsed, so the buffer already
// stands at the next frame when a handler runs.
int SwitchboardConnection::ParsePacket()
{
    SwitchboardPacketPtr packet = NewSwitchboardPacket();
    const FrameResult frame = ReadSwitchboardFrame(m_input.Block(), m_input.Offset(), m_pendingLength, *packet);
    m_input.Consume(m_pendingLength);
    m_pendingLength = 0;
    if (frame.status == FrameStatus::Complete) {
        DispatchPacket(packet);
        return 0;
    }
    // The caller's OnError then closes whatever this leaves open, for example while the socket
    // takes no more output.
    SendErrorAndClose(SwitchboardErrorCode::IPKT);
    return 1;
}

void SwitchboardConnection::DispatchPacket(const SwitchboardPacketPtr& packet)
{
    switch (m_state) {
    case StateAwaitingOpen:
        OnOpenRequest(*packet);
        break;
    case StateAwaitingOpenResponse:
        OnOpenResponse(*packet);
        break;
    case StateOpen:
        OnOpenPacket(packet);
        break;
    case StateIdle:
    case StateConnecting:
        break;
    }
}

// The first packet of an accepted connection must be an OPEN with a non-empty version. The version
// is logged but not compared with anything.
void SwitchboardConnection::OnOpenRequest(const SwitchboardPacket& packet)
{
    if (!packet.IsType(SwitchboardPacketType::OPEN)) {
        SendErrorAndClose(SwitchboardErrorCode::IPKS);
        return;
    }
    std::string version;
    if (!packet.GetHeader(SwitchboardHeader::ProtVer, version) || version.empty()) {
        SendErrorAndClose(SwitchboardErrorCode::MHDR);
        return;
    }
    // Written straight to the output, because the queues are not drained before StateOpen.
    SwitchboardPacket response;
    BuildOpenResponsePacket(response);
    if (WritePacket(response) == SwitchboardResult::NoError)
        Flush();
    PPL_LogPrint(1, "Accepting login from: %s (PV: %s)", GetName().c_str(), version.c_str());
    m_state = StateOpen;
    m_loggedIn = true;
    // Has to follow the response: a peer still waiting for its OPRS answers another packet type
    // with IPKS and closes.
    SendClientAnnounce();
}

void SwitchboardConnection::OnOpenResponse(const SwitchboardPacket& packet)
{
    if (!packet.IsType(SwitchboardPacketType::OPRS)) {
        SendErrorAndClose(SwitchboardErrorCode::IPKS);
        return;
    }
    m_state = StateOpen;
    m_loggedIn = true;
    const std::string version = packet.HeaderOrEmpty(SwitchboardHeader::ProtVer);
    PPL_LogPrint(0, "Login accepted from: %s (PV: %s)", GetName().c_str(), version.c_str());
    SendClientAnnounce();
    Flush();
    if (m_reconnected)
        m_owner->OnConnectionRestored(this);
}

// Writes past the queues, so the announcements are not held to the data limit and go out ahead of
// packets still queued.
int SwitchboardConnection::SendClientAnnounce()
{
    std::set<std::string> clients;
    m_owner->GetLocalClients(clients);
    for (const std::string& client : clients) {
        SwitchboardPacket announce;
        BuildClientAnnouncePacket(announce, client);
        (void)WritePacket(announce);
    }
    return Flush();
}

// Unlike the announcements these are queued, behind the data already waiting, so that data still
// goes out first.
void SwitchboardConnection::SendClientUnannounce()
{
    std::set<std::string> clients;
    m_owner->GetLocalClients(clients);
    for (const std::string& client : clients) {
        SwitchboardPacketPtr unannounce = NewSwitchboardPacket();
        BuildClientUnannouncePacket(*unannounce, client);
        (void)QueuePacket(unannounce);
    }
}

void SwitchboardConnection::OnOpenPacket(const SwitchboardPacketPtr& packet)
{
    SwitchboardPacketType type;
    if (!packet->GetType(type))
        return;
    if (type == SwitchboardPacketType::CLSE) {
        OnCloseReceived();
        return;
    }
    // A PING keeps the TCP connection warm but is not activity.
    if (type == SwitchboardPacketType::PING)
        return;
    m_lastActivityTime = Now();
    (void)m_owner->GetRouter()->ProcessPacket(packet, this);
}

// Takes a packet if the queued bytes stay within the limit, the limit itself included: with
// 999,900 of 1,000,000 bytes queued, 100 more fit and 101 give BufferFull. NoError means queued,
// not sent. Even a refused packet counts as activity.
SwitchboardResult SwitchboardConnection::QueuePacket(const SwitchboardPacketPtr& packet)
{
    m_lastActivityTime = Now();
    if (!packet->FitsReceiverLimits())
        return SwitchboardResult::InvalidPacket;
    const std::uint32_t size = packet->GetSerializedSize();
    if (std::uint64_t{m_dataQueueBytes} + size > m_dataQueueLimit)
        return SwitchboardResult::BufferFull;
    // SendNextQueued subtracts the size it computes again on removal, so a packet must not change
    // while queued or this count drifts.
    m_dataQueueBytes += size;
    m_dataQueue.push_back(packet);
    RequestFlush();
    return SwitchboardResult::NoError;
}

// Control packets have no byte limit and are not counted in m_dataQueueBytes; SendNextQueued takes
// them before data.
SwitchboardResult SwitchboardConnection::QueueControlPacket(const SwitchboardPacketPtr& packet)
{
    m_lastActivityTime = Now();
    if (!packet->FitsReceiverLimits())
        return SwitchboardResult::InvalidPacket;
    m_controlQueue.push_back(packet);
    RequestFlush();
    return SwitchboardResult::NoError;
}

// Appends to the output whatever the state, ahead of both queues; the caller has to flush.
SwitchboardResult SwitchboardConnection::WritePacket(const SwitchboardPacket& packet)
{
    return packet.Serialize(m_output) ? SwitchboardResult::NoError : SwitchboardResult::InvalidPacket;
}

// Moves one packet into the output. A packet that fails to serialize is already off its queue and
// so is dropped; FillOutput carries on with the next, as only NoneAvailable stops it.
SwitchboardResult SwitchboardConnection::SendNextQueued()
{
    if (m_state != StateOpen || (m_controlQueue.empty() && m_dataQueue.empty()))
        return SwitchboardResult::NoneAvailable;
    SwitchboardPacketPtr packet;
    if (!m_controlQueue.empty()) {
        packet = m_controlQueue.front();
        m_controlQueue.pop_front();
    } else {
        packet = m_dataQueue.front();
        m_dataQueue.pop_front();
        m_dataQueueBytes -= packet->GetSerializedSize();
    }
    return WritePacket(*packet);
}

void SwitchboardConnection::RequestFlush()
{
    // A burst queued by another thread goes out in writes of kInlineBytes
    // from that thread, and its tail from the woken reactor.
    if (m_owner->DefersFlush() && (m_owner->InEventBatch() || m_dataQueueBytes + m_output.GetSize() < kInlineBytes))
        m_owner->FlushLater(this);
    else
        Flush();
}

// Serializes only about one batch and leaves the rest queued, where later control packets can
// still overtake data. The size is checked before a packet is added, so the output may exceed
// kBatchBytes by the last one.
void SwitchboardConnection::FillOutput()
{
    while (m_output.GetSize() < kBatchBytes && m_output.GetPieceCount() < GatherQueue::kMaxPiecesPerSend &&
           SendNextQueued() != SwitchboardResult::NoneAvailable) {
    }
}

void SwitchboardConnection::WaitUntilWritable()
{
    m_writeBlocked = true;
    m_reactor->Rearm(m_socket.GetHandle(), SocketWritable);
}

// Returns 0 when everything was sent or the rest waits for the socket, and 1 when the socket is
// closed or the send failed. A 0 does not promise an open connection, since a drained one may have
// been closed here.
int SwitchboardConnection::Flush()
{
    if (!m_socket.IsOpen())
        return 1;
    // Until the socket reports room again a send would only be refused.
    if (m_writeBlocked)
        return 0;
    for (;;) {
        FillOutput();
        if (m_output.IsEmpty())
            break;
        std::size_t sent = 0;
        bool all = false;
        const PPL_Result result = m_output.SendTo(m_socket.GetHandle(), sent, all);
        m_lastSendTime = Now();
        if (result == PPL_WOULD_BLOCK) {
            WaitUntilWritable();
            return 0;
        }
        if (result != PPL_OK) {
            Shutdown(false, true);
            return 1;
        }
        m_totalSent += static_cast<std::int64_t>(sent);
        m_sendMeter.AddBytes(static_cast<int>(sent));
        const double rate = m_sendMeter.GetRate();
        if (rate >= m_peakSendRate)
            m_peakSendRate = rate;
        // A send the socket took only part of found its buffer full.
        if (!all) {
            WaitUntilWritable();
            return 0;
        }
    }
    if (m_closeWhenDrained) {
        // Set before Close, so that CloseSocket reports a graceful end.
        m_drainedClose = true;
        Close();
    }
    return 0;
}

bool SwitchboardConnection::HasPendingOutput() const
{
    return !m_output.IsEmpty() || !m_controlQueue.empty() || !m_dataQueue.empty();
}

// Without graceful the socket closes at once and unsent output is lost. With it, the
// unannouncements and a close packet are queued and Flush closes after the output has drained. An
// already closed connection counts as success.
SwitchboardResult SwitchboardConnection::Shutdown(bool graceful, bool unregister)
{
    if (!m_socket.IsOpen())
        return SwitchboardResult::NoError;
    RefPtr<SwitchboardConnection> self(this);
    if (unregister)
        m_owner->GetEndpointRegistry()->UnregisterConnection(this);
    if (!graceful) {
        Close();
        return SwitchboardResult::NoError;
    }
    SendClientUnannounce();
    SwitchboardPacketPtr close = NewSwitchboardPacket();
    BuildClosePacket(*close);
    // Set before queueing, because QueuePacket may itself flush and drain everything. If a full
    // queue refuses the close packet, the connection still closes once drained.
    m_closeWhenDrained = true;
    const SwitchboardResult queued = QueuePacket(close);
    // Not left to the end of a batch: a connection that has nothing to send
    // closes now, gracefully, before a caller's error handling sees it open.
    Flush();
    return queued;
}

void SwitchboardConnection::OnCloseReceived()
{
    PPL_LogPrint(1, "Received (Close) from: %s", GetName().c_str());
    // Makes the end count as graceful even if our own close packet can no longer be sent.
    m_remoteCloseReceived = true;
    Shutdown(true, true);
}

// The error goes straight to the output, so it also reaches a peer that has not logged in. In that
// case the close packet queued by Shutdown is not sent: the queues stay shut before StateOpen, the
// output runs empty and the connection closes.
void SwitchboardConnection::SendErrorAndClose(SwitchboardErrorCode code)
{
    RefPtr<SwitchboardConnection> self(this);
    SwitchboardPacket error;
    BuildErrorPacket(error, "", code, "");
    if (WritePacket(error) == SwitchboardResult::NoError && m_state != StateConnecting)
        Flush();
    PPL_LogPrint(1, "Sending error (%s) to: %s", GetErrorCodeName(code).c_str(), GetName().c_str());
    Shutdown(true, true);
}

// Goes through WritePacket, so it updates the last send time in Flush but not the last activity
// time.
void SwitchboardConnection::SendPing()
{
    SwitchboardPacket ping;
    BuildPingPacket(ping);
    if (WritePacket(ping) == SwitchboardResult::NoError && m_state != StateConnecting)
        Flush();
}

void SwitchboardConnection::OnError()
{
    RefPtr<SwitchboardConnection> self(this);
    // Read while the socket is open, since the pending error goes with it. After SendErrorAndClose
    // the socket may already be closed, and then only the log line is left to do.
    const int error = m_socket.IsOpen() ? m_socket.GetPendingError() : 0;
    const std::string text = error != 0 ? PPL_GetSystemErrorText(error) : "N/A";
    PPL_LogPrint(1, "Error (%s) on connection: %s", text.c_str(), GetName().c_str());
    if (m_state == StateConnecting)
        m_owner->OnConnectFailed(this);
    if (m_socket.IsOpen()) {
        m_owner->GetEndpointRegistry()->UnregisterConnection(this);
        Close();
    }
}

// The peer ended the stream. Without a close packet received before, or a drained close of our
// own, this counts as abrupt.
void SwitchboardConnection::OnRemoteClose()
{
    RefPtr<SwitchboardConnection> self(this);
    PPL_LogPrint(1, "Remote socket close on connection: %s", GetName().c_str());
    if (m_socket.IsOpen()) {
        m_owner->GetEndpointRegistry()->UnregisterConnection(this);
        Close();
    }
}

// Holds a reference because RemoveConnection can release the last one while CloseSocket still has
// work to do.
int SwitchboardConnection::Close()
{
    RefPtr<SwitchboardConnection> self(this);
    return CloseSocket();
}

int SwitchboardConnection::CloseSocket()
{
    if (!m_socket.IsOpen())
        return 0;
    const bool abrupt = !m_remoteCloseReceived && !m_drainedClose;
    // Told first, while the connection is still registered with the owner and its socket is open.
    m_owner->OnConnectionClosed(this, abrupt);
    PPL_LogPrint(1,
                 "Closing connection (%s): %s\n  Total recv: %" PRId64 " Bytes, Total sent: %" PRId64
                 " Bytes, Peak recv rate: %f kB/s, Peak send rate: %f kB/s",
                 abrupt ? "abruptly" : "gracefully", GetName().c_str(), m_totalReceived, m_totalSent,
                 m_peakReceiveRate * 0.001, m_peakSendRate * 0.001);
    // Unregistering comes before the close: the system may give the same descriptor number to a
    // new socket at once, and a later call would hit that one.
    for (const SocketEventKind kind : {SocketReadable, SocketWritable, SocketError})
        m_reactor->Unregister(m_socket.GetHandle(), kind);
    m_owner->RemoveConnection(this);
    m_socket.Close();
    return 0;
}

// Built on the first call and kept, so the remote address must be set before anything asks for the
// name.
const std::string& SwitchboardConnection::GetName()
{
    if (m_name.empty()) {
        std::string dotted;
        m_remoteAddress.ToString(dotted);
        std::uint16_t port = 0;
        m_remoteAddress.GetPort(port);
        m_name = FormatString("%s:%hu", dotted.c_str(), port);
    }
    return m_name;
}

// The current rates are asked of the meters now, while the peaks are the highest values seen right
// after a read or a send.
void SwitchboardConnection::FillStatus(SwitchboardConnectionStatus& status)
{
    status.connection = this;
    status.peerAddress = m_remoteAddress;
    status.connectedSince = static_cast<std::int32_t>(m_connectTime);
    status.bytesSent = m_totalSent;
    status.bytesReceived = m_totalReceived;
    status.receiveRate = m_receiveMeter.GetRate();
    status.sendRate = m_sendMeter.GetRate();
    status.peakReceiveRate = m_peakReceiveRate;
    status.peakSendRate = m_peakSendRate;
    status.outgoing = m_outgoing;
    status.state = m_state;
    status.routePriority = m_routePriority;
}
