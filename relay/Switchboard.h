#pragma once

#include "core/threads/Clock.h"
#include "core/runtime/PPL_Socket.h"
#include "core/live/RefCounted.h"
#include "relay/SwitchboardPacket.h"
#include "relay/SwitchboardTypes.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class AsyncSocketSelect;
class EndpointRegistry;
class ISequenceListener;
class ISwitchboardEventHandler;
class PPL_Event;
class PPL_Lock;
class PPL_Thread;
class SequenceRegistry;
class SwitchboardConnection;
class SwitchboardRouter;
struct SocketEvent;
struct SwitchboardConnectionStatus;
class ThreadedDispatch;

// Which ISequenceListener operation a posted listener call runs.
enum class SequenceListenerCall { WindowOpen, Closed };

// The relay every client hosts: its listener, all relay connections, the
// endpoint registry, the router, the connections to re-establish and the
// "Switchboard Timer" thread. One re-entrant lock guards all of it; the
// reactor thread, the timer thread and the owner's threads all take it.
// The owner is called back only through its event handler, which must not
// run the owner's code under this lock (SwitchboardEventDispatcher posts).
class Switchboard {
public:
    // Option bits.
    static constexpr unsigned kForwardForOthers = 1;
    static constexpr unsigned kLocalClientsOnly = 2;
    static constexpr unsigned kKeepOtherEndpoints = 4;

    static constexpr std::uint32_t kDataQueueLimit = 1'000'000;
    static constexpr int kTimerPeriodMs = 4000;
    static constexpr std::time_t kKeepAliveSeconds = 60;
    static constexpr std::time_t kRetrySeconds = 4;
    static constexpr int kMaxConnectRetries = 5;
    // A connection that has not logged in by then is dropped, so that peers
    // that connect and stay silent cannot pile up.
    static constexpr std::time_t kLoginTimeoutSeconds = 30;
    // A relay pings a connection it has sent nothing on for a keep-alive
    // period, on passes one keep-alive period apart, so a live one is never
    // silent for two periods; an outgoing connection that is has a relay
    // that stopped (a stalled process, a lost network) behind it.
    static constexpr std::time_t kSilenceSeconds = 2 * kKeepAliveSeconds + 3 * (kTimerPeriodMs / 1000);
    // How long the reactor leaves a thread that is queueing a burst to send
    // it before it looks again, and how often at most before it sends the
    // rest itself.
    static constexpr std::chrono::microseconds kBurstPause{10};
    static constexpr int kMaxBurstPauses = 8;

    // Times, time-outs and the timer run on `clock`.
    explicit Switchboard(Clock& clock = Clock::Real());
    ~Switchboard();
    Switchboard(const Switchboard&) = delete;
    Switchboard& operator=(const Switchboard&) = delete;

    // Listens on the address (host order; INADDR_ANY for every interface)
    // and port; port 0 lets the system choose (see GetListenPort). A second
    // start without a stop is refused with GeneralError.
    SwitchboardResult StartListener(std::uint32_t address, std::uint16_t port);
    SwitchboardResult StopListener();
    // The port the listener is bound to; false when not listening.
    bool GetListenPort(std::uint16_t& port);

    void SetEventHandler(ISwitchboardEventHandler* handler);
    SwitchboardResult GetEventHandler(RefPtr<ISwitchboardEventHandler>& handler);
    void SetOptionBits(unsigned bits);
    bool HasOptionBits(unsigned mask);

    void AddLocalClient(const std::string& client);
    void ClearLocalClients();
    bool IsLocalClient(const std::string& client);
    void GetLocalClients(std::set<std::string>& clients);

    void CloseAllConnections();
    SwitchboardResult ConnectIfNew(const PPL_SockAddr& address, int routePriority, int idleTimeout);
    SwitchboardResult Connect(const PPL_SockAddr& address, int routePriority, int idleTimeout);
    SwitchboardResult RegisterClientAtAddress(const PPL_SockAddr& address, const std::string& client);
    SwitchboardResult SendToAddress(const SwitchboardPacketPtr& packet, const PPL_SockAddr& address);

    // Called by the connections.
    void AddConnection(SwitchboardConnection* connection);
    // While a batch of socket events or a timer pass is handled, what the
    // connections queue is sent once at the end of it: a read of many
    // packets becomes one write per connection they go to. What other
    // threads queue the reactor sends once woken, so that packets queued
    // meanwhile go out together instead of one write (and one segment)
    // each, unless the thread has queued enough for a write of its own;
    // only without a reactor do they send at once.
    bool DefersFlush() const { return m_eventDepth > 0 || m_reactor != nullptr; }
    // Whether the caller handles a batch of socket events or a timer pass.
    bool InEventBatch() const { return m_eventDepth > 0; }
    void FlushLater(SwitchboardConnection* connection);
    // Sends what the batch queued so far: a connection reading a long run of
    // frames passes each read on before the next, so that the hops after it
    // work at the same time instead of waiting for the whole run.
    void FlushDue();
    void RemoveConnection(SwitchboardConnection* connection);
    void OnConnectionClosed(SwitchboardConnection* connection, bool abrupt);
    void OnConnectFailed(SwitchboardConnection* connection);
    // True when the connection's address was waiting for a reconnect.
    bool ForgetReconnect(SwitchboardConnection* connection);
    // A connection made by a reconnect attempt logged in.
    void OnConnectionRestored(SwitchboardConnection* connection);

    // With all three ids the packet travels on the reliable sequence of
    // that key (made when new); else it goes over the destination's best
    // connection.
    SwitchboardResult SendPacket(const SwitchboardPacketPtr& packet, const std::string& source,
                                 const std::string& destination, const std::string& sequenceId);
    SwitchboardResult SendRoutedPacket(const SwitchboardPacketPtr& packet);
    SwitchboardResult IsClientReachable(const std::string& client);
    SwitchboardResult IsClientAnnounced(const std::string& client);
    void UnregisterClient(const std::string& client);
    void UnregisterLearnedEndpoints(const std::string& client);

    // Reliable sequences. Each answers NotFound when the sequence's sending
    // end is missing (RemoveSequence and the clears always succeed).
    SwitchboardResult RemoveSequence(const std::string& source, const std::string& destination,
                                     const std::string& sequenceId);
    SwitchboardResult ClearSequences();
    SwitchboardResult RemoveSequencesFor(const std::string& client);
    [[nodiscard]] SwitchboardResult AddSequenceListener(const std::string& source, const std::string& destination,
                                                        const std::string& sequenceId, ISequenceListener* listener);
    [[nodiscard]] SwitchboardResult RemoveSequenceListener(const std::string& source, const std::string& destination,
                                                           const std::string& sequenceId,
                                                           ISequenceListener* listener);
    [[nodiscard]] SwitchboardResult GetSequenceWindowRoom(const std::string& source, const std::string& destination,
                                                          const std::string& sequenceId, int& room);
    // What a writer may add (SequenceSource::GetSendRoom).
    [[nodiscard]] SwitchboardResult GetSequenceSendRoom(const std::string& source, const std::string& destination,
                                                        const std::string& sequenceId, int& room);
    // Receiving ends held now, and what one of them keeps: packets waiting
    // for a gap to fill and numbers asked for again (false when there is no
    // such sink). For status and tests.
    std::size_t CountSequenceSinks();
    bool GetSequenceSinkBacklog(const std::string& source, const std::string& destination,
                                const std::string& sequenceId, std::size_t& buffered, std::size_t& requested);
    // Asks the event handler for a route to the client (a sequence found no
    // connection to it).
    void NotifyRouteNeeded(const std::string& client);
    // A sequence's packet was refused by a full connection queue: it goes on
    // once a connection has drained, not only at the next timer pass.
    void NoteSequenceRefused();
    // Runs the listeners' operation later on the listener worker, in the
    // order posted, with no relay lock held: listeners belong to the network
    // core, whose lock ranks before this one.
    void PostSequenceListeners(std::vector<RefPtr<ISequenceListener>> listeners, SequenceListenerCall call);

    // Appends one record per connection.
    SwitchboardResult GetConnectionStatus(std::vector<SwitchboardConnectionStatus>& status);

    AsyncSocketSelect* GetReactor();
    EndpointRegistry* GetEndpointRegistry();
    SequenceRegistry* GetSequenceRegistry();
    SwitchboardRouter* GetRouter();
    Clock& GetClock() { return m_clock; }
    std::time_t Now() const;

    // The reactor's events, on the reactor thread.
    int OnSocketEvents(const SocketEvent* events, int count);

    // Timer passes completed so far (tests wait on it after moving the clock).
    std::uint64_t GetTimerPassCount();

private:
    struct ReconnectRecord {
        PPL_SockAddr address;
        int failedAttempts = 0;
        bool inProgress = false;
        std::time_t lastAttempt = 0;
        int routePriority = 0;
        int idleTimeout = 0;
    };

    static void TimerThread(PPL_Thread* self, void* arg);
    void RunTimer();
    void OnSocketEvent(const SocketEvent& event);
    void OnListenerEvent(int kind);
    void AddReconnectRecord(const SwitchboardConnection& connection);
    std::list<ReconnectRecord>::iterator FindReconnect(const PPL_SockAddr& address);
    void ConnectFailedAt(const PPL_SockAddr& address, int routePriority, int idleTimeout);
    std::vector<RefPtr<SwitchboardConnection>> Connections();
    void KeepAlive();
    void RetryConnections();
    void CloseIdleConnections();
    // Closes an outgoing connection that will not work, without trying it
    // again, and tells the handler that its address is lost.
    void GiveUpConnection(SwitchboardConnection& connection, const char* reason);
    void TickSequences();
    void ResumeRefusedSequences();
    void EndBatch();

    Clock& m_clock;
    std::unique_ptr<PPL_Lock> m_lock;
    std::unique_ptr<AsyncSocketSelect> m_reactor;
    PPL_StreamSocket m_listener;
    std::unique_ptr<PPL_Event> m_stopEvent;
    std::unique_ptr<PPL_Thread> m_timerThread;
    std::unique_ptr<EndpointRegistry> m_endpoints;
    // Before the sequences: their destruction posts listener calls.
    std::unique_ptr<ThreadedDispatch> m_listenerWorker;
    std::unique_ptr<SequenceRegistry> m_sequences;
    std::unique_ptr<SwitchboardRouter> m_router;
    std::list<ReconnectRecord> m_reconnects;
    RefPtr<ISwitchboardEventHandler> m_handler;
    std::unordered_map<int, RefPtr<SwitchboardConnection>> m_bySocket;
    std::map<PPL_SockAddr, RefPtr<SwitchboardConnection>> m_byAddress;
    std::set<std::string> m_localClients;
    unsigned m_optionBits = kLocalClientsOnly;
    std::uint64_t m_timerPasses = 0;
    bool m_sequenceRefused = false;
    int m_eventDepth = 0;
    std::vector<RefPtr<SwitchboardConnection>> m_flushLater;
    // Packets other threads queued for the reactor to send, and their count
    // when the last wake was asked; read by the reactor without the lock.
    std::atomic<std::uint64_t> m_foreignQueued{0};
    std::atomic<std::uint64_t> m_foreignQueuedAtWake{0};
    // The reactor waits out a burst: the pauses so far and the count it
    // saw last (reactor thread only).
    int m_burstPauses = 0;
    std::uint64_t m_foreignQueuedSeen = 0;
};
