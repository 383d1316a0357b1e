/*
 * Ties together the listener, the connections, the endpoint registry and the reliable sequences,
 * all guarded by one lock that a thread may take again while holding it. The reactor brings socket
 * events in through OnSocketEvents, and a timer thread runs keep-alives, reconnects, time-outs and
 * sequence ticks. Both work in batches: connections with output put themselves on a list through
 * FlushLater, and the end of the batch flushes them together. Output queued by other threads wakes
 * the reactor, which does the flush. Sequence listeners are called from a separate worker, so that
 * their code does not run under the lock.
 */
#include "relay/Switchboard.h"

#include "core/runtime/Log.h"
#include "core/threads/PPL_Event.h"
#include "core/threads/PPL_Lock.h"
#include "core/threads/RankedMutex.h"
#include "core/threads/PPL_Thread.h"
#include "core/threads/ThreadedDispatch.h"
#include "protocol/SwitchboardHeaders.h"
#include "relay/AsyncSocketSelect.h"
#include "relay/EndpointRegistry.h"
#include "relay/ISequenceListener.h"
#include "relay/ISwitchboardEventHandler.h"
#include "relay/SequenceRegistry.h"
#include "relay/SequenceSource.h"
#include "relay/SwitchboardConnection.h"
#include "relay/SwitchboardConnectionStatus.h"
#include "relay/SwitchboardRouter.h"

#include <chrono>
#include <sys/socket.h>
#include <utility>

namespace {

// The reactor's sink: hands every event to its Switchboard. The reactor
// holds the only reference.
class SwitchboardSocketSink : public IAsyncSocketEventSink {
public:
    explicit SwitchboardSocketSink(Switchboard& owner) : m_owner(owner) {}
    int OnSocketEvents(const SocketEvent* events, int count) override
    {
        return m_owner.OnSocketEvents(events, count);
    }

private:
    // A plain reference: the Switchboard's destructor stops the reactor before the members that
    // events reach are destroyed.
    Switchboard& m_owner;
};

// Carries one notice to a copy of the listener set. It holds references, so a listener removed
// after the post stays alive and still gets the call.
class ListenerCallItem final : public ThreadWorkItem {
public:
    ListenerCallItem(std::vector<RefPtr<ISequenceListener>> listeners, SequenceListenerCall call)
        : m_listeners(std::move(listeners)), m_call(call)
    {
    }
    // Takes no lock, so a listener may call back into the Switchboard without holding up a thread
    // that waits for this item.
    void Run() override
    {
        for (const auto& listener : m_listeners) {
            if (m_call == SequenceListenerCall::WindowOpen)
                listener->OnWindowOpen();
            else
                listener->OnSequenceClosed();
        }
    }

private:
    std::vector<RefPtr<ISequenceListener>> m_listeners;
    SequenceListenerCall m_call;
};

} // namespace

Switchboard::Switchboard(Clock& clock)
    : m_clock(clock), m_lock(PPL_CreateLock(LockRanks::kSwitchboard)), m_reactor(CreateAsyncSocketSelect()),
      m_endpoints(std::make_unique<EndpointRegistry>()), m_listenerWorker(std::make_unique<ThreadedDispatch>()),
      m_sequences(std::make_unique<SequenceRegistry>(*this)), m_router(std::make_unique<SwitchboardRouter>(*this))
{
    // Without a reactor the object still works as a shell: StartListener fails and Connect does
    // nothing.
    if (m_reactor) {
        const auto sink = MakeRefCounted<SwitchboardSocketSink>(*this);
        m_reactor->Start(sink.get());
    }
    // Made before the thread, which waits on it at once.
    m_stopEvent.reset(PPL_CreateEvent(false, false, m_clock));
    m_timerThread.reset(PPL_CreateThread(&Switchboard::TimerThread, this, "Switchboard Timer"));
}

Switchboard::~Switchboard()
{
    m_stopEvent->Set();
    // Joined before the lock is taken: a timer pass needs the lock, so joining under it could wait
    // for good.
    if (m_timerThread)
        (void)m_timerThread->Join();
    // Declared outside the locked block, so that the last references to the handler and the
    // connections are released after the lock.
    RefPtr<ISwitchboardEventHandler> handler;
    std::vector<RefPtr<SwitchboardConnection>> connections;
    {
        PPL_AutoLock guard(m_lock.get());
        // Nobody hears of the connections that tear-down closes.
        handler = std::exchange(m_handler, nullptr);
        // No sequence resumes now. What was queued before the tear-down
        // goes out as far as the sockets take it, as it would have with the
        // reactor still running.
        m_sequences->Clear();
        // Clearing the sequences let their destructors queue closing packets, and this flush takes
        // those along with the rest.
        FlushDue();
        // Listed only after the flush, so that connections removed by it are not closed again.
        connections = Connections();
        for (const auto& connection : connections)
            connection->Close();
        m_endpoints->Clear();
        StopListener();
        m_bySocket.clear();
        m_byAddress.clear();
    }
    // Stopped outside the lock, because an event on its way in through OnSocketEvents needs the
    // lock to finish.
    if (m_reactor)
        m_reactor->Stop();
    // The listener calls still queued run now, while everything they may
    // reach is alive.
    m_listenerWorker.reset();
}

// Whole seconds of the clock's wall time. The time-outs here compare differences of these with >,
// so a limit of 5 is passed only when the difference reaches 6.
std::time_t Switchboard::Now() const
{
    return std::chrono::system_clock::to_time_t(m_clock.WallNow());
}

SwitchboardResult Switchboard::StartListener(std::uint32_t address, std::uint16_t port)
{
    PPL_AutoLock guard(m_lock.get());
    // An open listener has to be stopped before another can be started. Since a reactor is
    // required here, StopListener can use it unchecked whenever the listener is open.
    if (m_listener.IsOpen() || !m_reactor)
        return SwitchboardResult::GeneralError;
    if (m_listener.Open() != PPL_OK)
        return SwitchboardResult::GeneralError;
    PPL_SockAddr local;
    local.SetAddress(address);
    local.SetPort(port);
    // Non-blocking is needed by the accept loop in OnListenerEvent, which runs until nothing is
    // waiting. The first step that fails closes the socket, so a later call can start afresh.
    if (m_listener.SetReuseAddress(true) != PPL_OK || m_listener.SetNonBlocking(true) != PPL_OK ||
        m_listener.Bind(local) != PPL_OK || m_listener.Listen(SOMAXCONN) != PPL_OK) {
        m_listener.Close();
        return SwitchboardResult::CannotBind;
    }
    m_reactor->Register(m_listener.GetHandle(), SocketReadable, nullptr);
    m_reactor->Register(m_listener.GetHandle(), SocketError, nullptr);
    std::string text;
    (void)local.ToString(text);
    PPL_LogPrint(1, "Created Switchboard listener on %s port: %d", text.c_str(), static_cast<int>(port));
    return SwitchboardResult::NoError;
}

SwitchboardResult Switchboard::StopListener()
{
    PPL_AutoLock guard(m_lock.get());
    if (!m_listener.IsOpen())
        return SwitchboardResult::NotRunning;
    PPL_LogPrint(1, "Closing Switchboard listener");
    // Taken out of the reactor before the close, as the system may give the same handle number to
    // the next socket opened.
    m_reactor->Unregister(m_listener.GetHandle(), SocketReadable);
    m_reactor->Unregister(m_listener.GetHandle(), SocketError);
    m_listener.Close();
    return SwitchboardResult::NoError;
}

bool Switchboard::GetListenPort(std::uint16_t& port)
{
    PPL_AutoLock guard(m_lock.get());
    PPL_SockAddr address;
    // Asks the socket rather than recalling the number given to StartListener: with port 0 the
    // system picks one, and only the socket knows it.
    if (!m_listener.IsOpen() || m_listener.GetLocalAddress(address) != PPL_OK)
        return false;
    address.GetPort(port);
    return true;
}

void Switchboard::SetEventHandler(ISwitchboardEventHandler* handler)
{
    // Declared before the guard and so destroyed after it: if this was the last reference, the old
    // handler's destructor runs without the lock.
    RefPtr<ISwitchboardEventHandler> old;
    PPL_AutoLock guard(m_lock.get());
    old = std::exchange(m_handler, RefPtr<ISwitchboardEventHandler>(handler));
}

SwitchboardResult Switchboard::GetEventHandler(RefPtr<ISwitchboardEventHandler>& handler)
{
    PPL_AutoLock guard(m_lock.get());
    if (!m_handler)
        return SwitchboardResult::NotRegistered;
    // The caller gets a reference of its own, which stays good if SetEventHandler replaces the
    // handler later.
    handler = m_handler;
    return SwitchboardResult::NoError;
}

void Switchboard::SetOptionBits(unsigned bits)
{
    PPL_AutoLock guard(m_lock.get());
    m_optionBits = bits;
}

bool Switchboard::HasOptionBits(unsigned mask)
{
    PPL_AutoLock guard(m_lock.get());
    // True only when every bit of the mask is set: bits 5 satisfy mask 4 but not mask 6, and a
    // mask of 0 always holds.
    return (m_optionBits & mask) == mask;
}

void Switchboard::AddLocalClient(const std::string& client)
{
    PPL_AutoLock guard(m_lock.get());
    m_localClients.insert(client);
}

void Switchboard::ClearLocalClients()
{
    PPL_AutoLock guard(m_lock.get());
    m_localClients.clear();
}

bool Switchboard::IsLocalClient(const std::string& client)
{
    PPL_AutoLock guard(m_lock.get());
    return m_localClients.count(client) != 0;
}

void Switchboard::GetLocalClients(std::set<std::string>& clients)
{
    PPL_AutoLock guard(m_lock.get());
    // Replaces what the caller's set held with a copy that can be read without the lock.
    clients = m_localClients;
}

// Copies the references under the caller's lock. Loops that close connections walk this copy,
// because RemoveConnection erases from m_bySocket and would spoil an iterator into the map itself.
std::vector<RefPtr<SwitchboardConnection>> Switchboard::Connections()
{
    std::vector<RefPtr<SwitchboardConnection>> connections;
    connections.reserve(m_bySocket.size());
    for (const auto& [socket, connection] : m_bySocket)
        connections.push_back(connection);
    return connections;
}

void Switchboard::CloseAllConnections()
{
    PPL_AutoLock guard(m_lock.get());
    for (const auto& connection : Connections())
        connection->Shutdown(true, true);
}

// An address with a reconnect record is left to RetryConnections, so a caller that asks repeatedly
// neither adds attempts nor cuts the waiting time short.
SwitchboardResult Switchboard::ConnectIfNew(const PPL_SockAddr& address, int routePriority, int idleTimeout)
{
    PPL_AutoLock guard(m_lock.get());
    if (FindReconnect(address) != m_reconnects.end())
        return SwitchboardResult::NoError;
    return Connect(address, routePriority, idleTimeout);
}

// Returns NoError on every path, also when the address is already known or no connection could be
// made, so the result does not tell whether an attempt began. A failed attempt goes through
// ConnectFailedAt, and the handler hears of it once the retries are used up.
SwitchboardResult Switchboard::Connect(const PPL_SockAddr& address, int routePriority, int idleTimeout)
{
    PPL_AutoLock guard(m_lock.get());
    if (m_byAddress.count(address) || !m_reactor)
        return SwitchboardResult::NoError;
    SwitchboardConnection* made = nullptr;
    CreateSwitchboardConnection(&made, m_clock);
    if (!made)
        return SwitchboardResult::NoError;
    // Takes over the reference that came with the new object, so it is not counted twice.
    const auto connection = RefPtr<SwitchboardConnection>::Adopt(made);
    connection->Init(this, kDataQueueLimit, routePriority, idleTimeout);
    // A connect refused at once counts as a failed attempt like one refused
    // later, so that its retries and their end run the same way.
    if (connection->Connect(address))
        ConnectFailedAt(address, routePriority, idleTimeout);
    return SwitchboardResult::NoError;
}

SwitchboardResult Switchboard::RegisterClientAtAddress(const PPL_SockAddr& address, const std::string& client)
{
    PPL_AutoLock guard(m_lock.get());
    // Works only for an address that has a connection now; nothing is remembered for a later one.
    // The client is entered as learned, the kind that UnregisterLearnedEndpoints takes out again.
    const auto found = m_byAddress.find(address);
    if (found == m_byAddress.end())
        return SwitchboardResult::NotFound;
    m_endpoints->Register(found->second.get(), client, EndpointKind::EndpointLearned);
    return SwitchboardResult::NoError;
}

SwitchboardResult Switchboard::SendToAddress(const SwitchboardPacketPtr& packet, const PPL_SockAddr& address)
{
    PPL_AutoLock guard(m_lock.get());
    const auto found = m_byAddress.find(address);
    if (found == m_byAddress.end())
        return SwitchboardResult::NotFound;
    // Held by a reference of its own, so the connection outlives a removal from the map during the
    // call.
    const RefPtr<SwitchboardConnection> connection = found->second;
    return connection->QueuePacket(packet);
}

// Enters the connection under its remote address, and under its socket only when that is open. A
// newer connection to the same address takes the place of the older one in the map.
void Switchboard::AddConnection(SwitchboardConnection* connection)
{
    PPL_AutoLock guard(m_lock.get());
    if (connection->IsOpen())
        m_bySocket[connection->GetSocket()] = RefPtr<SwitchboardConnection>(connection);
    m_byAddress[connection->GetRemoteAddress()] = RefPtr<SwitchboardConnection>(connection);
}

void Switchboard::RemoveConnection(SwitchboardConnection* connection)
{
    PPL_AutoLock guard(m_lock.get());
    // The maps may hold the last references, and the connection is still read after the first
    // erase.
    const RefPtr<SwitchboardConnection> keep(connection);
    const auto bySocket = m_bySocket.find(connection->GetSocket());
    // Handle numbers are used again: if this connection had socket 7 and a newer one has it now,
    // the entry belongs to the newer one and must stay. The address map is checked in the same
    // way.
    if (bySocket != m_bySocket.end() && bySocket->second.get() == connection)
        m_bySocket.erase(bySocket);
    const auto byAddress = m_byAddress.find(connection->GetRemoteAddress());
    if (byAddress != m_byAddress.end() && byAddress->second.get() == connection)
        m_byAddress.erase(byAddress);
}

std::list<Switchboard::ReconnectRecord>::iterator Switchboard::FindReconnect(const PPL_SockAddr& address)
{
    for (auto it = m_reconnects.begin(); it != m_reconnects.end(); ++it) {
        if (it->address == address)
            return it;
    }
    return m_reconnects.end();
}

void Switchboard::AddReconnectRecord(const SwitchboardConnection& connection)
{
    // One record for each address, so that a connection lost twice is not retried twice over.
    if (FindReconnect(connection.GetRemoteAddress()) != m_reconnects.end())
        return;
    ReconnectRecord record;
    record.address = connection.GetRemoteAddress();
    // The loss counts as the last attempt, so the first retry waits out kRetrySeconds too.
    record.lastAttempt = Now();
    record.routePriority = connection.GetRoutePriority();
    record.idleTimeout = connection.GetIdleTimeout();
    m_reconnects.push_back(record);
}

void Switchboard::OnConnectionClosed(SwitchboardConnection* connection, bool abrupt)
{
    PPL_AutoLock guard(m_lock.get());
    // Incoming connections are for the other side to restore. An outgoing one that never logged in
    // is handled by ConnectFailedAt or GiveUpConnection instead.
    if (!connection->IsOutgoing() || !connection->IsLoggedIn())
        return;
    if (abrupt) {
        // The handler is not told yet: it hears of an abrupt loss only if the retries run out. An
        // orderly close is reported at once, with 1 where a connection given up is reported with
        // 0.
        AddReconnectRecord(*connection);
    } else if (m_handler) {
        m_handler->OnConnectionLost(connection->GetRemoteAddress(), 1);
    }
}

void Switchboard::OnConnectFailed(SwitchboardConnection* connection)
{
    ConnectFailedAt(connection->GetRemoteAddress(), connection->GetRoutePriority(), connection->GetIdleTimeout());
}

// Keeps the retry record of an address. The first failure only makes the record; later ones, from
// RetryConnections, free it for another try and are counted.
void Switchboard::ConnectFailedAt(const PPL_SockAddr& address, int routePriority, int idleTimeout)
{
    PPL_AutoLock guard(m_lock.get());
    const auto found = FindReconnect(address);
    if (found == m_reconnects.end()) {
        ReconnectRecord record;
        record.address = address;
        record.lastAttempt = Now();
        record.routePriority = routePriority;
        record.idleTimeout = idleTimeout;
        m_reconnects.push_back(record);
        return;
    }
    found->inProgress = false;
    found->lastAttempt = Now();
    // A count equal to kMaxConnectRetries still leaves another try; the next failure ends it,
    // tells the handler and drops the record.
    if (++found->failedAttempts > kMaxConnectRetries) {
        if (m_handler)
            m_handler->OnConnectionLost(address, 0);
        m_reconnects.erase(found);
    }
}

// Ends the retries for this address; the result tells whether any were pending.
bool Switchboard::ForgetReconnect(SwitchboardConnection* connection)
{
    PPL_AutoLock guard(m_lock.get());
    const auto found = FindReconnect(connection->GetRemoteAddress());
    if (found == m_reconnects.end())
        return false;
    m_reconnects.erase(found);
    return true;
}

void Switchboard::OnConnectionRestored(SwitchboardConnection* connection)
{
    PPL_AutoLock guard(m_lock.get());
    if (m_handler)
        m_handler->OnConnectionRestored(connection->GetRemoteAddress());
}

// Takes one of two ways. With source, destination and sequence id all given, the packet joins a
// reliable sequence, where a missing connection only delays it. If one of them is empty, it goes
// straight to the destination's connection, and a missing connection is reported as NotFound.
SwitchboardResult Switchboard::SendPacket(const SwitchboardPacketPtr& packet, const std::string& source,
                                          const std::string& destination, const std::string& sequenceId)
{
    PPL_AutoLock guard(m_lock.get());
    if (!source.empty() && !destination.empty() && !sequenceId.empty()) {
        RefPtr<SequenceSource> sequence;
        if (m_sequences->GetSource(source, destination, sequenceId, true, &sequence) != SwitchboardResult::NoError)
            return SwitchboardResult::NotFound;
        return sequence->Send(packet);
    }
    RefPtr<SwitchboardConnection> connection;
    if (m_endpoints->FindEndpoint(destination, connection) != SwitchboardResult::NoError)
        return SwitchboardResult::NotFound;
    return connection->QueuePacket(packet);
}

// Reads the route from the packet's own headers. Only the destination is required: without a
// source or sequence id the packet goes unsequenced.
SwitchboardResult Switchboard::SendRoutedPacket(const SwitchboardPacketPtr& packet)
{
    const std::string destination = packet->HeaderOrEmpty(SwitchboardHeader::DstClient);
    if (destination.empty())
        return SwitchboardResult::NoDestination;
    return SendPacket(packet, packet->HeaderOrEmpty(SwitchboardHeader::SrcClient), destination,
                      packet->HeaderOrEmpty(SwitchboardHeader::SeqId));
}

SwitchboardResult Switchboard::IsClientReachable(const std::string& client)
{
    PPL_AutoLock guard(m_lock.get());
    RefPtr<SwitchboardConnection> connection;
    return m_endpoints->FindEndpoint(client, connection);
}

SwitchboardResult Switchboard::IsClientAnnounced(const std::string& client)
{
    PPL_AutoLock guard(m_lock.get());
    // Asks for the announced kind alone, so a client known only as learned can be reachable and
    // yet not announced.
    return m_endpoints->FindEndpointOfKind(client, nullptr, EndpointKind::EndpointAnnounced);
}

void Switchboard::UnregisterClient(const std::string& client)
{
    PPL_AutoLock guard(m_lock.get());
    m_endpoints->UnregisterClient(client);
}

void Switchboard::UnregisterLearnedEndpoints(const std::string& client)
{
    PPL_AutoLock guard(m_lock.get());
    m_endpoints->UnregisterKind(client, EndpointKind::EndpointLearned);
}

// Drops both ends held here under these names and succeeds even when there is neither. A source
// tells its listeners that it closed as it is destroyed.
SwitchboardResult Switchboard::RemoveSequence(const std::string& source, const std::string& destination,
                                              const std::string& sequenceId)
{
    PPL_AutoLock guard(m_lock.get());
    m_sequences->RemoveSource(source, destination, sequenceId);
    m_sequences->RemoveSink(source, destination, sequenceId);
    return SwitchboardResult::NoError;
}

SwitchboardResult Switchboard::ClearSequences()
{
    PPL_AutoLock guard(m_lock.get());
    m_sequences->Clear();
    return SwitchboardResult::NoError;
}

SwitchboardResult Switchboard::RemoveSequencesFor(const std::string& client)
{
    PPL_AutoLock guard(m_lock.get());
    m_sequences->RemoveSourcesFor(client);
    m_sequences->RemoveSinksFor(client);
    return SwitchboardResult::NoError;
}

// Makes the source if needed, so a writer can listen before it sends anything. Open then asks the
// receiver to accept. A new source counts room as already sought, so its SQAK brings the first
// window notice.
SwitchboardResult Switchboard::AddSequenceListener(const std::string& source, const std::string& destination,
                                                   const std::string& sequenceId, ISequenceListener* listener)
{
    PPL_AutoLock guard(m_lock.get());
    RefPtr<SequenceSource> sequence;
    const SwitchboardResult found = m_sequences->GetSource(source, destination, sequenceId, true, &sequence);
    if (found != SwitchboardResult::NoError)
        return found;
    const int added = sequence->AddListener(listener);
    sequence->Open();
    return static_cast<SwitchboardResult>(added);
}

SwitchboardResult Switchboard::RemoveSequenceListener(const std::string& source, const std::string& destination,
                                                      const std::string& sequenceId, ISequenceListener* listener)
{
    PPL_AutoLock guard(m_lock.get());
    RefPtr<SequenceSource> sequence;
    // Passes false where AddSequenceListener passes true: removing a listener or asking for room
    // must not start a sequence.
    const SwitchboardResult found = m_sequences->GetSource(source, destination, sequenceId, false, &sequence);
    if (found != SwitchboardResult::NoError)
        return found;
    return static_cast<SwitchboardResult>(sequence->RemoveListener(listener));
}

SwitchboardResult Switchboard::GetSequenceWindowRoom(const std::string& source, const std::string& destination,
                                                     const std::string& sequenceId, int& room)
{
    PPL_AutoLock guard(m_lock.get());
    RefPtr<SequenceSource> sequence;
    // When the sequence is not found, room is left as the caller set it.
    const SwitchboardResult found = m_sequences->GetSource(source, destination, sequenceId, false, &sequence);
    if (found != SwitchboardResult::NoError)
        return found;
    return static_cast<SwitchboardResult>(sequence->GetWindowRoom(room));
}

SwitchboardResult Switchboard::GetSequenceSendRoom(const std::string& source, const std::string& destination,
                                                   const std::string& sequenceId, int& room)
{
    PPL_AutoLock guard(m_lock.get());
    RefPtr<SequenceSource> sequence;
    const SwitchboardResult found = m_sequences->GetSource(source, destination, sequenceId, false, &sequence);
    if (found != SwitchboardResult::NoError)
        return found;
    // An answer of 0 also arms the notice: the listeners are called once there is room again.
    return static_cast<SwitchboardResult>(sequence->GetSendRoom(room));
}

std::size_t Switchboard::CountSequenceSinks()
{
    PPL_AutoLock guard(m_lock.get());
    std::vector<RefPtr<SequenceSink>> sinks;
    m_sequences->CollectSinks(sinks);
    return sinks.size();
}

bool Switchboard::GetSequenceSinkBacklog(const std::string& source, const std::string& destination,
                                         const std::string& sequenceId, std::size_t& buffered,
                                         std::size_t& requested)
{
    PPL_AutoLock guard(m_lock.get());
    RefPtr<SequenceSink> sink;
    // On false neither count is written.
    if (m_sequences->GetSink(source, destination, sequenceId, false, &sink) != SwitchboardResult::NoError)
        return false;
    buffered = sink->GetBufferedCount();
    requested = sink->GetRequestedCount();
    return true;
}

void Switchboard::NotifyRouteNeeded(const std::string& client)
{
    RefPtr<ISwitchboardEventHandler> handler;
    {
        PPL_AutoLock guard(m_lock.get());
        // The copy keeps the handler alive if another thread replaces it during the call. This
        // guard ends before the call, but a sequence that reports a missing way from Send or
        // Resume already holds the lock, and the handler then runs under it.
        handler = m_handler;
    }
    if (handler)
        handler->OnRouteNeeded(client);
}

void Switchboard::NoteSequenceRefused()
{
    PPL_AutoLock guard(m_lock.get());
    m_sequenceRefused = true;
}

// Resumes every source, not just the refused ones, as the flag does not say which they were. The
// caller must hold the lock.
void Switchboard::ResumeRefusedSequences()
{
    // Cleared before the loop, because a source refused again during Resume sets it anew; clearing
    // it afterwards would lose that and leave the source waiting for the timer.
    if (!std::exchange(m_sequenceRefused, false))
        return;
    std::vector<RefPtr<SequenceSource>> sources;
    m_sequences->CollectSources(sources);
    for (const auto& source : sources)
        (void)source->Resume();
}

// Only hands the calls over, so it may be used under the lock. A non-zero result from Post means
// the calls are lost.
void Switchboard::PostSequenceListeners(std::vector<RefPtr<ISequenceListener>> listeners, SequenceListenerCall call)
{
    // The pointer is already null while the destructor's reset waits for the worker, so a notice
    // raised by one of the last items is dropped here.
    if (m_listenerWorker && m_listenerWorker->Post(std::make_unique<ListenerCallItem>(std::move(listeners), call)))
        PPL_LogPrint(1, "Switchboard: sequence listeners not told, their worker is not running");
}

SwitchboardResult Switchboard::GetConnectionStatus(std::vector<SwitchboardConnectionStatus>& status)
{
    PPL_AutoLock guard(m_lock.get());
    // Records are added to what the caller's vector already holds.
    for (const auto& connection : Connections()) {
        SwitchboardConnectionStatus record;
        connection->FillStatus(record);
        m_endpoints->GetClientsOfConnection(connection.get(), record.clientIds);
        status.push_back(std::move(record));
    }
    return SwitchboardResult::NoError;
}

AsyncSocketSelect* Switchboard::GetReactor()
{
    PPL_AutoLock guard(m_lock.get());
    return m_reactor.get();
}

// The lock covers only the reading of the pointer. Using the registry afterwards is covered only
// when the caller holds the lock itself, as the sequences do.
EndpointRegistry* Switchboard::GetEndpointRegistry()
{
    PPL_AutoLock guard(m_lock.get());
    return m_endpoints.get();
}

SequenceRegistry* Switchboard::GetSequenceRegistry()
{
    PPL_AutoLock guard(m_lock.get());
    return m_sequences.get();
}

SwitchboardRouter* Switchboard::GetRouter()
{
    PPL_AutoLock guard(m_lock.get());
    return m_router.get();
}

int Switchboard::OnSocketEvents(const SocketEvent* events, int count)
{
    // A wake for what other threads queued. A thread that went on queueing
    // after it asked is sending a burst, and sends most of it itself (each
    // kInlineBytes of a connection): the reactor leaves it the lock, looking
    // again after short pauses, and sends whatever is left once the thread
    // has stopped adding or the pauses reach their bound.
    if (count == 0) {
        // If the count was 12 at the wake and is still 12, the flush goes ahead. If it is 15, the
        // thread is still adding: 15 is remembered, and the next look compares with that.
        const std::uint64_t queued = m_foreignQueued.load();
        const std::uint64_t before = m_burstPauses == 0 ? m_foreignQueuedAtWake.load() : m_foreignQueuedSeen;
        if (queued != before && m_burstPauses < kMaxBurstPauses) {
            ++m_burstPauses;
            m_foreignQueuedSeen = queued;
            m_reactor->WakeAfter(kBurstPause);
            return 0;
        }
        m_burstPauses = 0;
    }
    PPL_AutoLock guard(m_lock.get());
    // Above zero only while the lock is held, which lets FlushLater take a zero as a call from
    // outside a batch. The lock must therefore not be released before EndBatch.
    ++m_eventDepth;
    for (int i = 0; i < count; ++i)
        OnSocketEvent(events[i]);
    EndBatch();
    return 0;
}

// Only the outermost batch flushes, so connections touched several times on the way are flushed
// once.
void Switchboard::EndBatch()
{
    if (--m_eventDepth > 0)
        return;
    FlushDue();
}

void Switchboard::FlushDue()
{
    PPL_AutoLock guard(m_lock.get());
    // Flushing now sends at once, so nothing is added meanwhile.
    const std::vector<RefPtr<SwitchboardConnection>> due = std::exchange(m_flushLater, {});
    for (const auto& connection : due)
        connection->Flush();
    // A flush that emptied a queue without filling its socket brings no
    // writable event: sequences refused for a full queue go on from here.
    if (!due.empty())
        ResumeRefusedSequences();
}

// Puts a connection on the list that FlushDue empties. Inside a batch that is enough, as EndBatch
// follows; outside one the reactor has to be woken.
void Switchboard::FlushLater(SwitchboardConnection* connection)
{
    PPL_AutoLock guard(m_lock.get());
    // Outside a batch the caller is another thread: the reactor flushes.
    const bool foreign = m_eventDepth == 0;
    // Counted even when the connection is already listed: the reactor reads this number to see
    // whether a burst goes on.
    if (foreign)
        m_foreignQueued.fetch_add(1);
    // A batch touches few connections: a scan finds the ones already due.
    for (const auto& due : m_flushLater) {
        // Whoever listed it first has already arranged the flush, so no second wake is needed.
        if (due.get() == connection)
            return;
    }
    m_flushLater.emplace_back(connection);
    if (foreign) {
        // Stored before the wake, so that the reactor compares with the count as it stood when it
        // was asked.
        m_foreignQueuedAtWake.store(m_foreignQueued.load());
        m_reactor->Wake();
    }
}

void Switchboard::OnSocketEvent(const SocketEvent& event)
{
    if (m_listener.IsOpen() && event.socket == m_listener.GetHandle()) {
        OnListenerEvent(event.kind);
        return;
    }
    const auto found = m_bySocket.find(event.socket);
    // An earlier event of the same batch may have removed the connection, leaving this one without
    // an owner. Its registration is dropped, so that it does not come again.
    if (found == m_bySocket.end()) {
        m_reactor->Unregister(event.socket, event.kind);
        return;
    }
    // The event may remove the connection from the map, and this reference keeps it alive until
    // the switch is done.
    const RefPtr<SwitchboardConnection> connection = found->second;
    switch (event.kind) {
    case SocketReadable:
        connection->OnReadableEvent();
        break;
    case SocketWritable:
        // For a non-blocking connect, the first writable event means that the attempt has
        // finished.
        if (connection->GetState() == SwitchboardConnection::StateConnecting)
            connection->OnConnected();
        else
            connection->OnWritableEvent();
        // Writing may have made space in a queue that refused a sequence's packet.
        ResumeRefusedSequences();
        break;
    case SocketError:
        connection->OnErrorEvent();
        break;
    }
}

void Switchboard::OnListenerEvent(int kind)
{
    if (kind == SocketReadable) {
        for (;;) {
            PPL_StreamSocket accepted;
            PPL_SockAddr peer;
            // One event may stand for several waiting peers, so the loop goes on until Accept has
            // no more to give.
            if (m_listener.Accept(accepted, peer) != PPL_OK)
                break;
            if (accepted.SetNonBlocking(true) != PPL_OK) {
                accepted.Close();
                // One bad socket costs only itself; the peers behind it are still accepted.
                continue;
            }
            SwitchboardConnection* made = nullptr;
            CreateSwitchboardConnection(&made, m_clock);
            if (!made) {
                accepted.Close();
                continue;
            }
            const auto connection = RefPtr<SwitchboardConnection>::Adopt(made);
            // No route priority, and an idle time-out of 0, which CloseIdleConnections takes as no
            // limit.
            connection->Init(this, kDataQueueLimit, 0, 0);
            connection->Accept(accepted, peer);
        }
    }
    // Done for an error event too; without it the listener would get no further events of that
    // kind.
    m_reactor->Rearm(m_listener.GetHandle(), static_cast<SocketEventKind>(kind));
}

void Switchboard::TimerThread(PPL_Thread*, void* arg)
{
    static_cast<Switchboard*>(arg)->RunTimer();
}

// Runs one pass each time the wait for the stop event times out, and ends when the event is set.
// Other wait results skip the pass and wait again.
void Switchboard::RunTimer()
{
    std::time_t lastKeepAlive = Now();
    for (;;) {
        const PPL_Result result = m_stopEvent->Wait(kTimerPeriodMs);
        if (result == PPL_OK) {
            PPL_LogPrint(0, "Switchboard timer thread shutting down...");
            return;
        }
        if (result != PPL_TIMEOUT)
            continue;
        PPL_AutoLock guard(m_lock.get());
        // Makes the pass a batch, so that pings, closes and sequence packets are flushed by
        // EndBatch on this thread without waking the reactor.
        ++m_eventDepth;
        const std::time_t now = Now();
        if (now - lastKeepAlive > kKeepAliveSeconds) {
            KeepAlive();
            lastKeepAlive = now;
        }
        RetryConnections();
        CloseIdleConnections();
        TickSequences();
        EndBatch();
        // Counted after the flush, so a reader that sees the number rise knows that the whole pass
        // is done.
        ++m_timerPasses;
    }
}

std::uint64_t Switchboard::GetTimerPassCount()
{
    PPL_AutoLock guard(m_lock.get());
    return m_timerPasses;
}

void Switchboard::KeepAlive()
{
    const std::time_t now = Now();
    for (const auto& connection : Connections()) {
        // A connection with output pending needs no ping, since that output will itself show the
        // peer that it is alive.
        if (connection->GetState() == SwitchboardConnection::StateOpen &&
            now - connection->GetLastSendTime() > kKeepAliveSeconds && !connection->HasPendingOutput())
            connection->SendPing();
        // Done for every connection, whatever its state.
        connection->Poll();
    }
}

void Switchboard::RetryConnections()
{
    const std::time_t now = Now();
    std::vector<ReconnectRecord> due;
    for (ReconnectRecord& record : m_reconnects) {
        if (!record.inProgress && now - record.lastAttempt > kRetrySeconds) {
            // Keeps later passes from starting a second attempt while this one runs.
            // ConnectFailedAt clears it, and the waiting time starts again from that failure.
            record.inProgress = true;
            due.push_back(record);
        }
    }
    // Connect may change the list (a connect refused at once), so it runs
    // on the copies.
    for (const ReconnectRecord& record : due)
        Connect(record.address, record.routePriority, record.idleTimeout);
}

// Applies three limits in turn: the time to log in, the silence allowed on an open outgoing
// connection, and the connection's own idle time-out. A connection that breaks one of the first
// two is done with and skips the rest.
void Switchboard::CloseIdleConnections()
{
    const std::time_t now = Now();
    for (const auto& connection : Connections()) {
        const SwitchboardConnection::State state = connection->GetState();
        const bool awaitingLogin = state == SwitchboardConnection::StateAwaitingOpen ||
                                   state == SwitchboardConnection::StateAwaitingOpenResponse;
        if (awaitingLogin && now - connection->GetConnectTime() > kLoginTimeoutSeconds) {
            // A relay that takes the connection and never answers its login
            // is as lost as one that refuses it: the owner must hear of it.
            if (connection->IsOutgoing()) {
                GiveUpConnection(*connection, "Login time-out");
            } else {
                // An incoming connection has no owner here waiting for it, so it is closed without
                // telling the handler.
                PPL_LogPrint(1, "Login time-out on connection: %s", connection->GetName().c_str());
                connection->Shutdown(false, true);
            }
            continue;
        }
        // Only outgoing connections are judged by silence; for incoming ones the idle time-out is
        // the only limit once they are open.
        if (state == SwitchboardConnection::StateOpen && connection->IsOutgoing() &&
            now - connection->GetLastReceiveTime() > kSilenceSeconds) {
            GiveUpConnection(*connection, "Nothing received");
            continue;
        }
        const int idle = connection->GetIdleTimeout();
        // Measured from the last activity, not from the last byte received as the silence limit
        // is.
        if (idle != 0 && now - connection->GetLastActivityTime() > idle)
            connection->Shutdown(true, true);
    }
}

void Switchboard::GiveUpConnection(SwitchboardConnection& connection, const char* reason)
{
    // Copied first, because the address is still needed after the shutdown, for the record and for
    // the handler.
    const PPL_SockAddr address = connection.GetRemoteAddress();
    PPL_LogPrint(1, "%s on connection: %s - giving it up", reason, connection.GetName().c_str());
    connection.Shutdown(false, true);
    // The abrupt close queued it for reconnection, which would only meet the
    // same silence again.
    const auto found = FindReconnect(address);
    // This also drops the record of a retry that ended in a login time-out, so RetryConnections
    // does not try the address again.
    if (found != m_reconnects.end())
        m_reconnects.erase(found);
    if (m_handler)
        m_handler->OnConnectionLost(address, 0);
}

void Switchboard::TickSequences()
{
    // Tick may take a source out of the registry, and these references keep it alive until the
    // loop is over. Sources given up are then destroyed at the return, still inside the timer's
    // batch, so their closing packets go out with its flush.
    std::vector<RefPtr<SequenceSource>> sources;
    m_sequences->CollectSources(sources);
    for (const auto& source : sources)
        source->Tick();
}
