#pragma once

#include "core/threads/Clock.h"
#include "core/runtime/PPL_Socket.h"
#include "core/runtime/RateMeter.h"
#include "core/live/RefCounted.h"
#include "relay/GatherQueue.h"
#include "relay/ReceiveBuffer.h"
#include "relay/SwitchboardPacket.h"
#include "relay/SwitchboardTypes.h"

#include <cstdint>
#include <ctime>
#include <deque>
#include <string>

class AsyncSocketSelect;
class Switchboard;
struct SwitchboardConnectionStatus;

// One TCP connection between this Switchboard and another relay, outgoing or
// accepted: login (OPEN/OPRS), announcing this side's client ids, framing,
// a control queue and a byte-limited data queue, keep-alive and close. No
// lock of its own: every call is made with the owner's lock held. Made by
// CreateSwitchboardConnection.
//
// Reads take whatever the socket holds into a shared block, and packets are
// framed there without a copy. Writes gather what is queued into one
// vectored send; while the socket has no room nothing is tried until it
// says it has again.
class SwitchboardConnection : public IRefCounted {
public:
    enum State : int {
        StateIdle = 0,
        StateConnecting = 1,
        StateAwaitingOpen = 2,
        StateAwaitingOpenResponse = 3,
        StateOpen = 4,
    };

    explicit SwitchboardConnection(Clock& clock);
    ~SwitchboardConnection() override;
    SwitchboardConnection(const SwitchboardConnection&) = delete;
    SwitchboardConnection& operator=(const SwitchboardConnection&) = delete;

    void Init(Switchboard* owner, std::uint32_t dataQueueLimit, int routePriority, int idleTimeout);
    // False when the connect was started, true when it failed at once.
    [[nodiscard]] bool Connect(const PPL_SockAddr& address);
    // Adopts a non-blocking socket the listener accepted.
    void Accept(const PPL_StreamSocket& socket, const PPL_SockAddr& peer);
    // Graceful: CUAN per own id and CLSE, closing once drained; answers the
    // CLSE's queue result. Abrupt: closes now.
    SwitchboardResult Shutdown(bool graceful, bool unregister);
    int Close();

    int OnReadableEvent();
    int OnConnected();
    int OnWritableEvent();
    int OnErrorEvent();
    // Reads whatever the socket holds: 0, or 1 when the connection failed.
    int Poll();
    void SendPing();

    // Byte-limited: BufferFull when the data queue would pass its limit;
    // InvalidPacket for a packet that no receiver accepts.
    SwitchboardResult QueuePacket(const SwitchboardPacketPtr& packet);
    // Never refused for room: NoError, or InvalidPacket as above.
    SwitchboardResult QueueControlPacket(const SwitchboardPacketPtr& packet);
    // Straight onto the send chain, ahead of the queues.
    SwitchboardResult WritePacket(const SwitchboardPacket& packet);
    // 0, or 1 when the socket failed.
    int Flush();
    // Flush, now or, while the owner handles a batch of socket events, once
    // at the end of the batch.
    void RequestFlush();
    bool HasPendingOutput() const;
    // Sends a PERR with the code and shuts down gracefully.
    void SendErrorAndClose(SwitchboardErrorCode code);

    const std::string& GetName();
    PPL_SockAddr GetRemoteAddress() const { return m_remoteAddress; }
    int GetSocket() const { return m_socket.GetHandle(); }
    bool IsOpen() const { return m_socket.IsOpen(); }
    State GetState() const { return m_state; }
    bool IsOutgoing() const { return m_outgoing; }
    bool IsLoggedIn() const { return m_loggedIn; }
    int GetRoutePriority() const { return m_routePriority; }
    int GetIdleTimeout() const { return m_idleTimeout; }
    std::time_t GetLastSendTime() const { return m_lastSendTime; }
    std::time_t GetLastActivityTime() const { return m_lastActivityTime; }
    std::time_t GetConnectTime() const { return m_connectTime; }
    // When bytes last came in (a PING too); the connect time before any did.
    std::time_t GetLastReceiveTime() const { return m_lastReceiveTime; }
    void FillStatus(SwitchboardConnectionStatus& status);

private:
    // Bytes moved from the queues to the output before a send; up to this
    // much goes out in one vectored write.
    static constexpr std::size_t kBatchBytes = 256 * 1024;
    // Queued by a thread outside the reactor's batches, this much is sent
    // by that thread at once rather than waiting for the woken reactor.
    static constexpr std::size_t kInlineBytes = 32 * 1024;
    // Bytes read in one readable event before the others get their turn
    // (readability is level-triggered, so the rest is reported again).
    static constexpr std::size_t kReadBudget = 1024 * 1024;

    std::time_t Now() const;
    void RegisterWithReactor();
    void FillOutput();
    void WaitUntilWritable();
    int OnReadable();
    int ProcessReceived();
    int ParsePacket();
    void DispatchPacket(const SwitchboardPacketPtr& packet);
    void OnOpenRequest(const SwitchboardPacket& packet);
    void OnOpenResponse(const SwitchboardPacket& packet);
    void OnOpenPacket(const SwitchboardPacketPtr& packet);
    int SendClientAnnounce();
    void SendClientUnannounce();
    SwitchboardResult SendNextQueued();
    void OnCloseReceived();
    void OnError();
    void OnRemoteClose();
    int CloseSocket();

    Clock& m_clock;
    Switchboard* m_owner = nullptr;
    AsyncSocketSelect* m_reactor = nullptr;
    State m_state = StateIdle;
    GatherQueue m_output;
    ReceiveBuffer m_input;
    PPL_StreamSocket m_socket;
    PPL_SockAddr m_remoteAddress;
    std::uint32_t m_pendingLength = 0;
    std::deque<SwitchboardPacketPtr> m_controlQueue;
    std::deque<SwitchboardPacketPtr> m_dataQueue;
    std::time_t m_lastSendTime = 0;
    std::time_t m_lastActivityTime = 0;
    std::time_t m_connectTime = 0;
    std::time_t m_lastReceiveTime = 0;
    std::string m_name;
    PPL_RateMeter m_receiveMeter;
    PPL_RateMeter m_sendMeter;
    std::int64_t m_totalReceived = 0;
    std::int64_t m_totalSent = 0;
    double m_peakReceiveRate = 0.0;
    double m_peakSendRate = 0.0;
    std::uint32_t m_dataQueueLimit = 0;
    std::uint32_t m_dataQueueBytes = 0;
    bool m_closeWhenDrained = false;
    bool m_outgoing = false;
    bool m_remoteCloseReceived = false;
    bool m_drainedClose = false;
    bool m_loggedIn = false;
    // Made by a reconnect attempt after the address's connection was lost.
    bool m_reconnected = false;
    bool m_writeBlocked = false;
    int m_routePriority = 0;
    int m_idleTimeout = 0;
};

// A new connection with a count of 1 into *out (null when memory ran out).
void CreateSwitchboardConnection(SwitchboardConnection** out, Clock& clock = Clock::Real());
