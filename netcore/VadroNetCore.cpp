#include "netcore/VadroNetCore.h"

#include "core/runtime/Log.h"
#include "core/threads/PPL_Event.h"
#include "core/threads/PPL_Lock.h"
#include "core/threads/RankedMutex.h"
#include "core/threads/PPL_Thread.h"
#include "core/threads/PPL_ThreadPool.h"
#include "core/threads/PPL_WorkBatch.h"
#include "netcore/peers/CorePacketHandler.h"
#include "netcore/directory/CurlHandlePool.h"
#include "netcore/discovery/DiscoveryDatagram.h"
#include "netcore/directory/INetworkDirectoryEventHandler.h"
#include "netcore/streams/IClientSendImageEventHandler.h"
#include "netcore/directory/IServerRequestEventHandler.h"
#include "netcore/streams/IPeerStreamHost.h"
#include "netcore/shared/IVadroNetDatabase.h"
#include "netcore/shared/IVadroNetEventHandler.h"
#include "netcore/streams/ImageSendWorkItem.h"
#include "netcore/directory/NetworkDirectoryWorkItem.h"
#include "netcore/streams/OutgoingPeerStream.h"
#include "netcore/peers/PeerMessenger.h"
#include "netcore/peers/PeerRequestLanes.h"
#include "netcore/signin/LoginController.h"
#include "netcore/signin/SignInRuns.h"
#include "netcore/streams/PeerStreamManager.h"
#include "netcore/streams/PeerTransferRecords.h"
#include "netcore/directory/ServerRequestWorkItem.h"
#include "protocol/CcmMessage.h"
#include "protocol/PeerAlbumMessages.h"
#include "protocol/VNCResult.h"
#include "relay/Switchboard.h"
#include "relay/SwitchboardEventDispatcher.h"

#include <atomic>

namespace {

// The one core a process runs: Startup refuses a second, and the static
// Shutdown ends the one there is.
std::atomic<VadroNetCore*> g_core{nullptr};

constexpr int kTimerPeriodMs = 4000;

// Route priorities and idle time-outs (seconds) of the relay connections.
constexpr int kHomeProxyPriority = 0;
constexpr int kPeerProxyIdleSeconds = 15;
constexpr int kDirectPriority = 1;
constexpr int kDirectIdleSeconds = 120;

std::unique_ptr<PPL_ThreadPool> NewServerPool(Clock& clock)
{
    return std::make_unique<PPL_ThreadPool>(1, 2, "ServerConnectionPoolThread", clock);
}

std::unique_ptr<PPL_ThreadPool> NewClientPool(Clock& clock)
{
    return std::make_unique<PPL_ThreadPool>(1, 25, "ClientWorkPoolThread", clock);
}

// The address of `host` with `port`; false when the name does not resolve.
bool ResolveAddress(const std::string& host, int port, PPL_SockAddr& address)
{
    if (host.empty() || address.Resolve(host.c_str()) != PPL_OK)
        return false;
    address.SetPort(static_cast<std::uint16_t>(port));
    return true;
}

// The stream manager's view of the core.
class CoreStreamHost : public IPeerStreamHost {
public:
    explicit CoreStreamHost(VadroNetCore& core) : m_core(core) {}
    PPL_Lock* GetLock() override { return m_core.GetLock(); }
    Switchboard* GetSwitchboard() override { return &m_core.GetSwitchboard(); }
    bool GetOwnId(std::string& id) override { return m_core.GetRequiredProperty("ClientGUID", id, true); }
    void PreparePeerRoute(const std::string& peerId) override { (void)m_core.PreparePeerRoute(peerId); }
    IVadroNetEventHandler* GetEventHandler() override { return m_core.GetEventHandler(); }

private:
    VadroNetCore& m_core;
};

} // namespace

int VadroNetCore::Startup(IVadroNetEventHandler* handler, IVadroNetDatabase* database,
                          IPeerRequestAnswerer& peerRequests, Clock& clock, VadroNetCore** made)
{
    if (made != nullptr)
        *made = nullptr;
    if (g_core.load())
        return VNC_AlreadyRunning;
    CurlHandlePool::SetAborting(false);
    auto* const core = new VadroNetCore(handler, database, peerRequests, clock);
    g_core.store(core);
    SetRequestSender(core);
    CurlHandlePool::SetCoreProperties(core);
    if (made != nullptr)
        *made = core;
    PPL_LogPrint(1, "VadroNetCore starting up...");
    if (curl_global_init(CURL_GLOBAL_ALL) != CURLE_OK) {
        PPL_LogPrint(4, "libcurl failed to initialize.");
        return VNC_LibInitFail;
    }
    return VNC_OK;
}

int VadroNetCore::Shutdown()
{
    VadroNetCore* core = g_core.load();
    if (!core)
        return VNC_NotRunning;
    PPL_LogPrint(1, "VadroNetCore shutting down...");
    // A sign-in run that the application let go may be anywhere in its
    // steps: it is cancelled first, and none goes online from here.
    const std::vector<RefPtr<LoginController>> signIns = core->StopSignIns();
    // Going offline waits for the server requests running (a sign-in's
    // exchange among them): their transfers end first.
    core->AbortTransfers();
    // The pools stop before the HTTPS handles go, and the handles before the
    // HTTP library: a pool thread may be in the middle of a transfer.
    // Offline first: the relays of pending requests then still reach a
    // pool, and the pools it replaces stop with the rest.
    core->StopRelay();
    core->StopWork();
    // A sign-in's exchange whose request never ran stops waiting for it.
    SetRequestSender(nullptr);
    // The runs still hold the core: it goes once they have ended.
    for (const RefPtr<LoginController>& run : signIns)
        run->CancelAndJoin();
    CurlHandlePool::Destroy();
    curl_global_cleanup();
    CurlHandlePool::SetCoreProperties(nullptr);
    g_core.store(nullptr);
    delete core;
    return VNC_OK;
}

VadroNetCore::VadroNetCore(IVadroNetEventHandler* handler, IVadroNetDatabase* database,
                           IPeerRequestAnswerer& peerRequests, Clock& clock)
    : m_lock(PPL_CreateLock(LockRanks::kNetCore)), m_eventHandler(handler), m_database(database),
      m_serverPool(NewServerPool(clock)), m_clientPool(NewClientPool(clock)),
      m_timerEvent(PPL_CreateEvent(false, false, clock)), m_requestLanes(std::make_unique<PeerRequestLanes>()),
      m_peerMessenger(std::make_unique<PeerMessenger>(*this, *m_lock, clock)),
      m_switchboard(std::make_unique<Switchboard>(clock)),
      m_dispatcher(RefPtr<SwitchboardEventDispatcher>::Adopt(new RefCountImpl<SwitchboardEventDispatcher>)),
      m_streamHost(std::make_unique<CoreStreamHost>(*this)),
      m_streamManager(std::make_unique<PeerStreamManager>(*m_streamHost, clock)), m_clock(clock),
      m_discoverySettings{kDiscoveryPort, DiscoveryBroadcastAddress()},
      m_signInRuns(std::make_shared<SignInRuns>(static_cast<ISignInCore&>(*this)))
{
    // A client relays nothing for others, and a member announced on a second
    // connection keeps the first.
    m_switchboard->SetOptionBits(Switchboard::kLocalClientsOnly | Switchboard::kKeepOtherEndpoints);
    m_dispatcher->SetTarget(
        MakeRefCounted<CorePacketHandler>(*this, *m_peerMessenger, *m_streamManager, peerRequests).get());
    m_switchboard->SetEventHandler(m_dispatcher.get());
    SetPropertyInt("MaxRouterReconnectAttempt", 4);
    SetPropertyInt("RouterReconnectInterval", 5);
    SetPropertyInt("RouterPingFrequency", 60);
    SetPropertyInt("IsFirewalled", 0);
    m_timerThread.reset(PPL_CreateThread(&TimerMain, this, "VadroNet Timer"));
}

VadroNetCore::~VadroNetCore()
{
    (void)m_clientPool->Shutdown();
    (void)m_serverPool->Shutdown();
    StopTimer();
}

void VadroNetCore::StopTimer()
{
    if (!m_timerThread)
        return;
    m_timerEvent->Set();
    (void)m_timerThread->Join();
    m_timerThread.reset();
}

std::vector<RefPtr<LoginController>> VadroNetCore::StopSignIns()
{
    {
        PPL_AutoLock guard(m_lock.get());
        m_shuttingDown = true;
    }
    return m_signInRuns->Close();
}

void VadroNetCore::AbortTransfers()
{
    // No server thread that the abort frees may start a queued request;
    // the pool that going offline puts in its place takes the relays.
    {
        PPL_AutoLock guard(m_lock.get());
        m_serverPool->StopTaking();
    }
    CurlHandlePool::SetAborting(true);
}

void VadroNetCore::StopWork()
{
    {
        PPL_AutoLock guard(m_lock.get());
        m_stopping = true;
    }
    m_clientPool->StopTaking();
    m_serverPool->StopTaking();
    // Without the core lock: a running item may need it to finish.
    (void)m_clientPool->Shutdown();
    (void)m_serverPool->Shutdown();
}

void VadroNetCore::StopRelay()
{
    if (IsOnline())
        (void)GoOffline();
    // The relay's threads end before the dispatcher's worker, so nothing is
    // posted to a worker that is gone.
    StoppedDiscovery listener;
    std::vector<std::unique_ptr<PPL_Thread>> broadcasts;
    {
        PPL_AutoLock guard(m_lock.get());
        listener = StopDiscoveryLocked();
        broadcasts = std::move(m_broadcastThreads);
    }
    listener.Join();
    for (const auto& thread : broadcasts)
        (void)thread->Join();
    // The timer's probes send through the relay: it stops first.
    StopTimer();
    {
        PPL_AutoLock guard(m_lock.get());
        m_streamManager->Clear();
        m_streamManager->DetachRelay();
    }
    // Packets already handed to the dispatcher may still answer through the
    // relay (a peer request's reply): they run before the relay goes, and
    // whatever the relay reports after is dropped.
    m_dispatcher->DetachAndDrain();
    // The requests it handed on answer through the relay too.
    m_requestLanes->Close();
    m_switchboard.reset();
    // The relay's last sequence ends may have started stream-ending threads.
    m_streamManager->JoinEndThreads();
    m_dispatcher = nullptr;
}

void VadroNetCore::TimerMain(PPL_Thread*, void* arg)
{
    auto* const core = static_cast<VadroNetCore*>(arg);
    for (;;) {
        const PPL_Result waited = core->m_timerEvent->Wait(kTimerPeriodMs);
        if (waited == PPL_OK) {
            PPL_LogPrint(0, "VadroNet timer thread shutting down...");
            return;
        }
        PPL_AutoLock guard(core->m_lock.get());
        core->m_peerMessenger->OnTimer();
        core->m_streamManager->OnTimer();
        ++core->m_timerPasses;
    }
}

std::uint64_t VadroNetCore::GetTimerPassCount()
{
    PPL_AutoLock guard(m_lock.get());
    return m_timerPasses;
}

void VadroNetCore::SetProperty(const std::string& name, const std::string& value)
{
    PPL_AutoLock guard(m_lock.get());
    m_properties[name] = value;
    // The sign-in reply may name a new id while the relay already listens
    // for the old one.
    if (name == "ClientGUID" && m_switchboard) {
        m_switchboard->ClearLocalClients();
        m_switchboard->AddLocalClient(value);
    }
}

void VadroNetCore::SetPropertyInt(const std::string& name, int value)
{
    SetProperty(name, std::to_string(value));
}

bool VadroNetCore::GetRequiredProperty(const std::string& name, std::string& value, bool required)
{
    PPL_AutoLock guard(m_lock.get());
    const auto found = m_properties.find(name);
    if (found == m_properties.end()) {
        if (required)
            PPL_LogPrint(4, "Required property: %s not found!", name.c_str());
        return false;
    }
    value = found->second;
    return true;
}

int VadroNetCore::SendServerMessage(MixinRefCountedImpl<csm::message>* request, IServerRequestEventHandler* handler)
{
    PPL_AutoLock guard(m_lock.get());
    return QueueServerWorkLocked(std::make_unique<ServerRequestWorkItem>(request, handler));
}

int VadroNetCore::FetchNetworkDirectory(INetworkDirectoryEventHandler* handler)
{
    PPL_AutoLock guard(m_lock.get());
    return QueueServerWorkLocked(std::make_unique<NetworkDirectoryWorkItem>(this, handler));
}

int VadroNetCore::QueueServerWork(ThreadWorkItem* item)
{
    return QueueServerWorkLocked(std::unique_ptr<ThreadWorkItem>(item));
}

int VadroNetCore::QueueServerWorkLocked(std::unique_ptr<ThreadWorkItem> item)
{
    if (m_stopping)
        return VNC_NotRunning;
    if (m_serverBatch) {
        m_serverBatch->Add(std::move(item));
        return VNC_OK;
    }
    // A pool that refuses (it has no thread and cannot start one) hands the
    // item back; it goes unrun, releasing what it held, and the caller hears.
    if (m_serverPool->Submit(std::move(item))) {
        PPL_LogPrint(3, "VadroNetCore: the server pool refused a request");
        return VNC_NotRunning;
    }
    return VNC_OK;
}

int VadroNetCore::BeginServerBatch()
{
    PPL_AutoLock guard(m_lock.get());
    if (m_serverBatch)
        return VNC_AlreadyRunning;
    m_serverBatch = std::make_unique<PPL_WorkBatch>();
    return VNC_OK;
}

int VadroNetCore::SubmitServerBatch()
{
    PPL_AutoLock guard(m_lock.get());
    if (!m_serverBatch)
        return VNC_NotRunning;
    if (m_stopping) {
        m_serverBatch.reset();
        return VNC_NotRunning;
    }
    if (m_serverPool->Submit(std::move(m_serverBatch))) {
        PPL_LogPrint(3, "VadroNetCore: the server pool refused a batch");
        return VNC_NotRunning;
    }
    return VNC_OK;
}

int VadroNetCore::GoOnline(int port)
{
    PPL_AutoLock guard(m_lock.get());
    if (m_shuttingDown)
        return VNC_NotRunning;
    if (m_online)
        return VNC_AlreadyRunning;
    m_online = true;
    std::string clientId;
    (void)GetRequiredProperty("ClientGUID", clientId, true);
    m_switchboard->ClearLocalClients();
    m_switchboard->AddLocalClient(clientId);
    // The port was free when it was chosen, but another program may have
    // taken it since: a member that announced a port it does not listen on
    // could not be reached.
    if (m_switchboard->StartListener(m_listenAddress, static_cast<std::uint16_t>(port)) !=
        SwitchboardResult::NoError) {
        m_online = false;
        PPL_LogPrint(3, "Could not listen on port %d", port);
        return VNC_CannotBind;
    }
    return VNC_OK;
}

int VadroNetCore::GoOffline()
{
    std::unique_ptr<PPL_ThreadPool> oldClientPool;
    std::unique_ptr<PPL_ThreadPool> oldServerPool;
    StoppedDiscovery listener;
    {
        PPL_AutoLock guard(m_lock.get());
        if (!m_online)
            return VNC_NotRunning;
        m_online = false;
        listener = StopDiscoveryLocked();
        // The pools change first, so that the relays of pending queries
        // queued below run on the new server pool instead of being dropped
        // with the old one's queue.
        oldClientPool = std::exchange(m_clientPool, NewClientPool(m_clock));
        oldServerPool = std::exchange(m_serverPool, NewServerPool(m_clock));
        (void)m_peerMessenger->RelayPendingToServer();
        (void)m_switchboard->StopListener();
        m_switchboard->CloseAllConnections();
        m_streamManager->Clear();
        (void)m_switchboard->ClearSequences();
        m_peerMessenger->Clear();
    }
    // Without the core lock: a running item may need it to finish.
    listener.Join();
    (void)oldClientPool->Shutdown();
    (void)oldServerPool->Shutdown();
    return VNC_OK;
}

bool VadroNetCore::IsOnline()
{
    PPL_AutoLock guard(m_lock.get());
    return m_online;
}

int VadroNetCore::SetHomeProxy(const std::string& host, int port, const std::string& nodeId)
{
    PPL_AutoLock guard(m_lock.get());
    PPL_SockAddr address;
    if (!ResolveAddress(host, port, address))
        return VNC_DNSFail;
    m_homeProxyAddress = address;
    m_homeProxyNodeId = nodeId;
    (void)m_switchboard->ConnectIfNew(address, kHomeProxyPriority, 0);
    return VNC_OK;
}

int VadroNetCore::GetHomeProxyNodeId(std::string& nodeId)
{
    PPL_AutoLock guard(m_lock.get());
    nodeId = m_homeProxyNodeId;
    return VNC_OK;
}

int VadroNetCore::GetHomeProxyAddress(PPL_SockAddr& address)
{
    PPL_AutoLock guard(m_lock.get());
    address = m_homeProxyAddress;
    return VNC_OK;
}

bool VadroNetCore::IsHomeProxy(const PPL_SockAddr& address)
{
    PPL_AutoLock guard(m_lock.get());
    return address == m_homeProxyAddress;
}

void VadroNetCore::OnConnectionLost(const PPL_SockAddr& address)
{
    PPL_AutoLock guard(m_lock.get());
    if (m_online && IsHomeProxy(address))
        m_eventHandler->OnHomeProxyError(VNC_ConnectError);
}

void VadroNetCore::OnConnectionRestored(const PPL_SockAddr& address)
{
    PPL_AutoLock guard(m_lock.get());
    if (m_online && IsHomeProxy(address))
        m_eventHandler->OnHomeProxyRestored();
}

int VadroNetCore::PreparePeerRoute(const std::string& peerId, bool evenOffline)
{
    PPL_AutoLock guard(m_lock.get());
    if (m_switchboard->IsClientAnnounced(peerId) == SwitchboardResult::NoError)
        return VNC_OK;
    PeerNetworkIdentity identity;
    const int found = m_database->GetPeerIdentity(peerId, kPeerIdentityAll, identity);
    if (found != VNC_OK)
        return found;
    if (identity.statusCode == "0000" && !evenOffline) {
        m_switchboard->UnregisterClient(peerId);
        return VNC_NotOnline;
    }
    if (m_switchboard->IsClientReachable(peerId) != SwitchboardResult::NoError) {
        PPL_SockAddr proxy = m_homeProxyAddress;
        if (identity.homeProxyNodeId != m_homeProxyNodeId) {
            if (!ResolveAddress(identity.homeProxyHost, identity.homeProxyPort, proxy))
                return VNC_DNSFail;
            if (proxy != m_homeProxyAddress)
                (void)m_switchboard->ConnectIfNew(proxy, kHomeProxyPriority, kPeerProxyIdleSeconds);
        }
        // NotFound (no connection there yet) is no error: the sequence asks
        // for the route again once it has one.
        (void)m_switchboard->RegisterClientAtAddress(proxy, peerId);
    }
    PPL_SockAddr direct;
    if (identity.sameNetwork) {
        if (ResolveAddress(identity.internalAddress, identity.internalPort, direct))
            (void)m_switchboard->ConnectIfNew(direct, kDirectPriority, kDirectIdleSeconds);
    } else if (!identity.firewalled) {
        if (ResolveAddress(identity.externalAddress, identity.externalPort, direct))
            (void)m_switchboard->ConnectIfNew(direct, kDirectPriority, kDirectIdleSeconds);
    }
    return VNC_OK;
}

int VadroNetCore::ForgetPeer(const std::string& peerId)
{
    PPL_AutoLock guard(m_lock.get());
    (void)m_streamManager->CloseStreamsOfPeer(peerId);
    m_switchboard->UnregisterClient(peerId);
    (void)m_switchboard->RemoveSequencesFor(peerId);
    return VNC_OK;
}

int VadroNetCore::DropRelayedRoutes(const std::string& peerId)
{
    PPL_AutoLock guard(m_lock.get());
    m_switchboard->UnregisterLearnedEndpoints(peerId);
    return VNC_OK;
}

int VadroNetCore::SendClientMessage(const std::string& peerId, MixinRefCountedImpl<ccm::message>* message,
                                    bool relayFallback, int timeoutSeconds, bool compress,
                                    IClientMessageEventHandler* handler)
{
    return m_peerMessenger->SendMessage(peerId, message, handler, timeoutSeconds, compress, true, relayFallback);
}

int VadroNetCore::SendMulticastMessage(const std::set<std::string>& destinations,
                                       MixinRefCountedImpl<ccm::message>* message, int timeoutSeconds, bool compress,
                                       IClientMulticastMessageEventHandler* handler)
{
    return m_peerMessenger->SendMulticast(destinations, message, timeoutSeconds, compress, handler);
}

int VadroNetCore::RelayPendingQueries()
{
    PPL_AutoLock guard(m_lock.get());
    return m_peerMessenger->RelayPendingToServer();
}

int VadroNetCore::QueuePeerRequest(const std::string& peerId, std::function<void()> work)
{
    PPL_AutoLock guard(m_lock.get());
    if (m_stopping || !m_requestLanes->Submit(*m_clientPool, peerId, std::move(work)))
        return VNC_NotRunning;
    return VNC_OK;
}

int VadroNetCore::OpenPeerStream(const std::string& peerId, const std::string& descriptor,
                                 const std::string& streamId, int* chunkSize, RefPtr<OutgoingPeerStream>* stream,
                                 bool removeSequence)
{
    return m_streamManager->OpenStream(peerId, descriptor, streamId, streamId, chunkSize, stream, removeSequence);
}

int VadroNetCore::SendImage(const std::string& peerId, const std::vector<ImageRequestItem>& pictures,
                            IClientSendImageEventHandler* handler)
{
    PPL_AutoLock guard(m_lock.get());
    if (auto refused = m_clientPool->Submit(
            std::make_unique<ImageSendWorkItem>(*m_streamManager, peerId, pictures, handler))) {
        static_cast<ImageSendWorkItem&>(*refused).Refuse(VNC_NotRunning);
        return VNC_NotRunning;
    }
    return VNC_OK;
}

int VadroNetCore::RequestImages(const std::string& peerId, const std::vector<ImageRequestItem>& pictures,
                                IClientMessageEventHandler* handler, int timeoutSeconds)
{
    PPL_AutoLock guard(m_lock.get());
    const auto message = RefPtr<MixinRefCountedImpl<ccm::message>>::Adopt(
        new RefCountImpl<MixinRefCountedImpl<ccm::message>>);
    message->request = std::make_unique<ccm::request>();
    auto& request = message->request->Add<ccm::RequestImage>();
    for (const ImageRequestItem& picture : pictures) {
        auto info = std::make_unique<ccm::RequestImageInfo>();
        info->FileGUID = picture.FileGUID;
        info->TransformationGUID = picture.TransformationGUID;
        info->ResX = picture.ResX;
        info->ResY = picture.ResY;
        info->Token = picture.Token;
        request.RequestImageInfos.push_back(std::move(info));
    }
    return m_peerMessenger->SendMessage(peerId, message.get(), handler, timeoutSeconds, true, true, false);
}

void VadroNetCore::SetDiscoverySettings(const LocalDiscoveryListener::Settings& settings)
{
    PPL_AutoLock guard(m_lock.get());
    m_discoverySettings = settings;
}

void VadroNetCore::SetListenAddress(std::uint32_t address)
{
    PPL_AutoLock guard(m_lock.get());
    m_listenAddress = address;
}

int VadroNetCore::StartDiscoveryListener()
{
    PPL_AutoLock guard(m_lock.get());
    if (m_discoveryThread)
        return VNC_AlreadyRunning;
    std::string to;
    std::uint16_t toPort = 0;
    (void)m_discoverySettings.answerTo.ToString(to);
    (void)m_discoverySettings.answerTo.GetPort(toPort);
    PPL_LogPrint(1, "Local discovery on port %u, broadcasting to %s:%u", static_cast<unsigned>(m_discoverySettings.port),
                 to.c_str(), static_cast<unsigned>(toPort));
    LocalDiscoveryListener::Settings settings = m_discoverySettings;
    settings.listenAddress = m_listenAddress;
    m_discovery = std::make_unique<LocalDiscoveryListener>(settings, *this);
    m_discoveryThread.reset(PPL_CreateThread(
        [](PPL_Thread*, void* arg) { (void)static_cast<LocalDiscoveryListener*>(arg)->Run(); }, m_discovery.get(),
        "LocalDiscoveryListener"));
    return VNC_OK;
}

VadroNetCore::StoppedDiscovery VadroNetCore::StopDiscoveryLocked()
{
    if (!m_discoveryThread)
        return {};
    (void)m_discovery->Stop();
    return {std::move(m_discovery), std::move(m_discoveryThread)};
}

void VadroNetCore::StoppedDiscovery::Join()
{
    if (thread)
        (void)thread->Join();
    thread.reset();
    listener.reset();
}

int VadroNetCore::StopDiscoveryListener()
{
    StoppedDiscovery listener;
    {
        PPL_AutoLock guard(m_lock.get());
        listener = StopDiscoveryLocked();
    }
    if (!listener.thread)
        return VNC_NotRunning;
    // Without the core lock: the listener may be telling the application.
    listener.Join();
    return VNC_OK;
}

int VadroNetCore::StartBroadcast(void (*body)(PPL_Thread*, void*), const char* name)
{
    PPL_AutoLock guard(m_lock.get());
    m_broadcastThreads.emplace_back(PPL_CreateThread(body, this, name));
    return VNC_OK;
}

int VadroNetCore::BroadcastDiscoveryQuery()
{
    return StartBroadcast(
        [](PPL_Thread*, void* arg) {
            (void)SendDiscoveryQuery(static_cast<VadroNetCore*>(arg)->m_discoverySettings.answerTo);
        },
        "LocalQueryBroadcast");
}

int VadroNetCore::BroadcastDiscoveryAnnounce()
{
    return StartBroadcast(
        [](PPL_Thread*, void* arg) {
            auto& core = *static_cast<VadroNetCore*>(arg);
            (void)SendDiscoveryAnnounce(core, core.m_discoverySettings.answerTo);
        },
        "LocalAnnounceBroadcast");
}
