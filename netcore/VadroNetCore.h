#pragma once

#include "core/threads/Clock.h"
#include "core/runtime/PPL_Socket.h"
#include "core/live/RefCounted.h"
#include "netcore/directory/ICoreProperties.h"
#include "netcore/directory/INetworkDirectoryFetcher.h"
#include "netcore/discovery/IDiscoveryCore.h"
#include "netcore/discovery/LocalDiscoveryListener.h"
#include "netcore/peers/IPeerCore.h"
#include "netcore/requests/IRequestSender.h"
#include "netcore/requests/IServerReplyCore.h"
#include "netcore/signin/ISignInCore.h"
#include "netcore/signin/IStatusWorkerCore.h"
#include "protocol/MixinRefCountedImpl.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace ccm {
class message;
}
namespace csm {
class message;
}
class IClientMessageEventHandler;
class IClientMulticastMessageEventHandler;
class IClientSendImageEventHandler;
class IPeerStreamHost;
class INetworkDirectoryEventHandler;
class IPeerRequestAnswerer;
class IServerRequestEventHandler;
class IVadroNetDatabase;
class IVadroNetEventHandler;
class LoginController;
class PPL_Event;
class PPL_Lock;
class PPL_Thread;
class PPL_ThreadPool;
class PPL_WorkBatch;
class OutgoingPeerStream;
class PeerMessenger;
class PeerRequestLanes;
class PeerStreamManager;
struct ImageRequestItem;
class Switchboard;
class SwitchboardEventDispatcher;
class ThreadWorkItem;

// The one object through which the application reaches the network: its
// named text properties, the pools that run server requests and client work,
// the timer, the application's two callback interfaces and the answerer of
// peers' requests. Every part of the network core serialises on the core
// lock, which its owner may take again.
class VadroNetCore final : public IPeerCore,
                           public ICoreProperties,
                           public INetworkDirectoryFetcher,
                           public IDiscoveryCore,
                           public IRequestSender,
                           public IServerReplyCore,
                           public ISignInCore,
                           public IStatusWorkerCore {
public:
    // Creates the core, with its lock. 0, or VNC_LibInitFail when the HTTP
    // library cannot start (the core then exists without HTTPS), or
    // VNC_AlreadyRunning while a core exists. Pool idle times and the timer
    // run on `clock`. Peers' requests go to `peerRequests`, which outlives
    // the core. `made`, when given, receives the core made (null when none
    // was), which lives until Shutdown.
    [[nodiscard]] static int Startup(IVadroNetEventHandler* handler, IVadroNetDatabase* database,
                                     IPeerRequestAnswerer& peerRequests, Clock& clock = Clock::Real(),
                                     VadroNetCore** made = nullptr);
    // Cancels the sign-in runs, refuses new work, stops transfers in flight
    // and the pools (a running request ends and tells its handler first;
    // queued ones never run), waits for the sign-in runs to end, then
    // deletes the HTTPS handles, the core and the lock. 0, or VNC_NotRunning
    // without a core. Nothing of the core runs after it returns.
    [[nodiscard]] static int Shutdown();

    // Each takes the core lock. Names are case-sensitive byte strings.
    void SetProperty(const std::string& name, const std::string& value) override;
    void SetPropertyInt(const std::string& name, int value) override;
    // True with the value when the property exists; otherwise false with the
    // value untouched, and a level-4 line when it is required.
    [[nodiscard]] bool GetRequiredProperty(const std::string& name, std::string& value, bool required) override;

    // Queue a server request or a directory fetch (each item takes its own
    // references): into the open server batch, else onto the server pool.
    // 0, or VNC_NotRunning once the shut-down has begun or when the server
    // pool refuses the item (nothing is queued, the item is freed unrun).
    [[nodiscard]] int SendServerMessage(MixinRefCountedImpl<csm::message>* request,
                                        IServerRequestEventHandler* handler) override;
    [[nodiscard]] int FetchNetworkDirectory(INetworkDirectoryEventHandler* handler) override;
    // The same for any item, which the core then owns; the caller holds the
    // core lock.
    [[nodiscard]] int QueueServerWork(ThreadWorkItem* item) override;

    // Server work queued between the two runs as one item, in order, on one
    // thread. VNC_AlreadyRunning when a batch is open; VNC_NotRunning when
    // none is.
    [[nodiscard]] int BeginServerBatch();
    [[nodiscard]] int SubmitServerBatch();

    // Online state and peer routes; each takes the core lock.
    // The relay listens on `port` for this client's "ClientGUID". 0, or
    // VNC_AlreadyRunning when online, VNC_CannotBind (and still offline)
    // when the listener cannot open, or VNC_NotRunning once the shut-down
    // has begun.
    [[nodiscard]] int GoOnline(int port) override;
    // Tears every peer activity down and replaces the pools; waits, without
    // the core lock, for the items the old pools are running. 0, or
    // VNC_NotRunning when offline.
    [[nodiscard]] int GoOffline() override;
    bool IsOnline() override;
    ICoreProperties& Properties() override { return *this; }
    // The register of sign-in runs, which Shutdown closes.
    std::shared_ptr<SignInRuns> GetSignInRuns() override { return m_signInRuns; }
    // 0, or VNC_DNSFail with the old home proxy kept.
    [[nodiscard]] int SetHomeProxy(const std::string& host, int port, const std::string& nodeId) override;
    [[nodiscard]] int GetHomeProxyNodeId(std::string& nodeId) override;
    [[nodiscard]] int GetHomeProxyAddress(PPL_SockAddr& address) override;
    bool IsHomeProxy(const PPL_SockAddr& address);
    // The relay gave up a connection: reports a lost home proxy while online.
    void OnConnectionLost(const PPL_SockAddr& address) override;
    // The home proxy's connection came back while online: the application
    // hears of it (OnHomeProxyRestored).
    void OnConnectionRestored(const PPL_SockAddr& address) override;
    // Registers the peer at its home proxy and tries a direct connection.
    // 0, or the database's failure, VNC_NotOnline (a peer held offline,
    // unless `evenOffline`) or VNC_DNSFail.
    [[nodiscard]] int PreparePeerRoute(const std::string& peerId, bool evenOffline = false) override;
    [[nodiscard]] int ForgetPeer(const std::string& peerId) override;
    [[nodiscard]] int DropRelayedRoutes(const std::string& peerId) override;

    PeerMessenger& GetPeerMessenger() const { return *m_peerMessenger; }
    // Peer messages, signed, through the peer messenger (which takes the
    // core lock); its results.
    [[nodiscard]] int SendClientMessage(const std::string& peerId, MixinRefCountedImpl<ccm::message>* message,
                                        bool relayFallback, int timeoutSeconds, bool compress,
                                        IClientMessageEventHandler* handler) override;
    [[nodiscard]] int SendMulticastMessage(const std::set<std::string>& destinations,
                                           MixinRefCountedImpl<ccm::message>* message, int timeoutSeconds,
                                           bool compress, IClientMulticastMessageEventHandler* handler) override;
    // Hands every pending peer request with relay fallback to the server.
    [[nodiscard]] int RelayPendingQueries();
    // A peer's request or message, to be answered on the client pool behind
    // that peer's earlier ones (PeerRequestLanes). 0, or VNC_NotRunning once
    // the shut-down has begun or when the pool refused (the work is dropped).
    [[nodiscard]] int QueuePeerRequest(const std::string& peerId, std::function<void()> work) override;
    // Passes of the "VadroNet Timer" completed so far (tests wait on it
    // after moving the clock).
    std::uint64_t GetTimerPassCount();

    // Peer streams and pictures.
    PeerStreamManager& GetStreamManager() const { return *m_streamManager; }
    // A stream to the peer on a relay sequence named after the stream; the
    // result of PeerStreamManager::OpenStream.
    [[nodiscard]] int OpenPeerStream(const std::string& peerId, const std::string& descriptor,
                                     const std::string& streamId, int* chunkSize, RefPtr<OutgoingPeerStream>* stream,
                                     bool removeSequence);
    // Sends the pictures on a client pool thread; the handler hears the
    // outcome once. 0, or VNC_NotRunning when the pool refused the work (the
    // handler hears that too).
    [[nodiscard]] int SendImage(const std::string& peerId, const std::vector<ImageRequestItem>& pictures,
                                IClientSendImageEventHandler* handler) override;
    // Asks the peer for the pictures ("RequestImage"); the send's result.
    // With a handler the peer's answer (or the failure) goes to it, within
    // timeoutSeconds.
    [[nodiscard]] int RequestImages(const std::string& peerId, const std::vector<ImageRequestItem>& pictures,
                                    IClientMessageEventHandler* handler, int timeoutSeconds) override;

    // Local discovery. The listener runs on "LocalDiscoveryListener" until
    // stopped (VNC_AlreadyRunning while it runs; VNC_NotRunning to stop
    // none); each broadcast is one datagram from a short thread.
    [[nodiscard]] int StartDiscoveryListener() override;
    [[nodiscard]] int StopDiscoveryListener() override;
    [[nodiscard]] int BroadcastDiscoveryQuery() override;
    [[nodiscard]] int BroadcastDiscoveryAnnounce() override;
    // Port, broadcast address and own address of discovery (tests use the
    // loopback network); taken by the next start.
    // The listen address of the settings is the core's (SetListenAddress).
    void SetDiscoverySettings(const LocalDiscoveryListener::Settings& settings);
    // The address (host order) that the peers' listener and local discovery
    // bind to; INADDR_ANY, every interface, unless set.
    void SetListenAddress(std::uint32_t address);

    // The relay, created with the core and destroyed at Shutdown. Taken
    // only after the core lock.
    Switchboard& GetSwitchboard() const override { return *m_switchboard; }

    IVadroNetEventHandler* GetEventHandler() const override { return m_eventHandler.get(); }
    IVadroNetDatabase* GetDatabase() const override { return m_database.get(); }
    // The core lock, which the core's work queues expect their callers to hold.
    PPL_Lock* GetLock() const { return m_lock.get(); }
    PPL_ThreadPool& GetServerPool() const { return *m_serverPool; }
    PPL_ThreadPool& GetClientPool() const { return *m_clientPool; }

    VadroNetCore(const VadroNetCore&) = delete;
    VadroNetCore& operator=(const VadroNetCore&) = delete;

private:
    VadroNetCore(IVadroNetEventHandler* handler, IVadroNetDatabase* database, IPeerRequestAnswerer& peerRequests,
                 Clock& clock);
    ~VadroNetCore() override;

    // Under the core lock.
    [[nodiscard]] int QueueServerWorkLocked(std::unique_ptr<ThreadWorkItem> item);
    // The core goes online no more; the runs under way are cancelled and
    // handed back to be joined.
    [[nodiscard]] std::vector<RefPtr<LoginController>> StopSignIns();
    // Transfers in flight end, and the server pool starts no queued request.
    void AbortTransfers();
    void StopWork();
    // Goes offline and ends discovery, the timer, the relay and its
    // dispatcher (whose worker finishes the calls already posted).
    void StopRelay();
    void StopTimer();
    // A stopped listener with its thread, joined (and then destroyed)
    // after the core lock was let go.
    struct StoppedDiscovery {
        std::unique_ptr<LocalDiscoveryListener> listener;
        std::unique_ptr<PPL_Thread> thread;
        void Join();
    };
    // Under the core lock.
    StoppedDiscovery StopDiscoveryLocked();
    // The body runs on a thread of its own with the core as its argument.
    int StartBroadcast(void (*body)(PPL_Thread*, void*), const char* name);
    static void TimerMain(PPL_Thread* self, void* arg);

    // First: every other member may take it until it is gone.
    const std::unique_ptr<PPL_Lock> m_lock;
    std::map<std::string, std::string> m_properties;
    RefPtr<IVadroNetEventHandler> m_eventHandler;
    RefPtr<IVadroNetDatabase> m_database;
    std::unique_ptr<PPL_ThreadPool> m_serverPool;
    std::unique_ptr<PPL_ThreadPool> m_clientPool;
    std::unique_ptr<PPL_Thread> m_timerThread;
    std::unique_ptr<PPL_Event> m_timerEvent;
    std::unique_ptr<PPL_WorkBatch> m_serverBatch;
    bool m_stopping = false;
    // Set by StopSignIns: the listener no longer opens.
    bool m_shuttingDown = false;
    std::uint64_t m_timerPasses = 0;

    std::unique_ptr<PeerRequestLanes> m_requestLanes;
    std::unique_ptr<PeerMessenger> m_peerMessenger;
    std::unique_ptr<Switchboard> m_switchboard;
    RefPtr<SwitchboardEventDispatcher> m_dispatcher;
    std::unique_ptr<IPeerStreamHost> m_streamHost;
    std::unique_ptr<PeerStreamManager> m_streamManager;
    Clock& m_clock;
    bool m_online = false;
    PPL_SockAddr m_homeProxyAddress;
    std::string m_homeProxyNodeId;

    LocalDiscoveryListener::Settings m_discoverySettings;
    std::uint32_t m_listenAddress = 0; // INADDR_ANY
    std::unique_ptr<LocalDiscoveryListener> m_discovery;
    std::unique_ptr<PPL_Thread> m_discoveryThread;
    std::vector<std::unique_ptr<PPL_Thread>> m_broadcastThreads;
    const std::shared_ptr<SignInRuns> m_signInRuns;
};

// Debian's bundle of the system's trusted CAs (ca-certificates): what the
// application sets as "CertificatePath" unless told otherwise.
inline constexpr const char* kSystemCertificateBundle = "/etc/ssl/certs/ca-certificates.crt";
