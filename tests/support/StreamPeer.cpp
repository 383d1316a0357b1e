/*
 * Runs a stream manager over a Switchboard of its own. What the relay delivers goes through the
 * dispatcher to the Receiver, which keeps the packet if asked to and hands it to the stream
 * manager by its type. The manager in turn gets the lock, the relay and the member's id from
 * StreamPeer, its host.
 */
#include "tests/support/StreamPeer.h"

#include "core/threads/Clock.h"
#include "core/threads/PPL_Lock.h"
#include "netcore/shared/NetCoreFields.h"
#include "netcore/streams/PeerStreamManager.h"
#include "protocol/SwitchboardHeaders.h"
#include "relay/ISwitchboardEventHandler.h"
#include "relay/Switchboard.h"
#include "relay/SwitchboardEventDispatcher.h"

namespace tulk::test {

class StreamPeer::Receiver : public ISwitchboardEventHandler {
public:
    Receiver(PeerStreamManager& streams, bool keepPackets) : m_streams(streams), m_keepPackets(keepPackets) {}

    int OnPacket(const SwitchboardPacketPtr& packet, const std::string&, const std::string& type, int) override
    {
        // Kept before the manager handles it, so a packet is already in Packets once its effects
        // show. The mutex is released before the handling, so a test reading the list does not
        // wait for that.
        if (m_keepPackets) {
            std::lock_guard guard(m_mutex);
            m_packets.push_back(packet);
        }
        if (type == NetCoreField::StreamData)
            return OnStreamDataPacket(m_streams, *packet);
        if (type == NetCoreField::StreamCtl)
            return OnStreamControlPacket(m_streams, *packet);
        return 0;
    }
    int OnReceiveAck(const std::string&) override { return 0; }
    int OnConnectionLost(const PPL_SockAddr&, int) override { return 0; }
    int OnConnectionRestored(const PPL_SockAddr&) override { return 0; }
    int OnRouteNeeded(const std::string&) override { return 0; }

    std::vector<SwitchboardPacketPtr> Packets(const std::string& type)
    {
        std::lock_guard guard(m_mutex);
        std::vector<SwitchboardPacketPtr> found;
        for (const auto& packet : m_packets)
            if (packet->HeaderOrEmpty(SwitchboardHeader::Type) == type)
                found.push_back(packet);
        return found;
    }

private:
    PeerStreamManager& m_streams;
    const bool m_keepPackets;
    std::mutex m_mutex;
    std::vector<SwitchboardPacketPtr> m_packets;
};

// Members are built in the order of their declaration: the manager receives this object while
// m_relay does not exist yet, so its constructor must not ask for the switchboard. The receiver
// needs the finished manager and comes after it.
StreamPeer::StreamPeer(const std::string& clientId, IVadroNetEventHandler* events, bool keepPackets)
    : m_clientId(clientId), m_events(events), m_lock(PPL_CreateLock()),
      m_streams(std::make_unique<PeerStreamManager>(*this, Clock::Real())), m_relay(std::make_unique<Switchboard>()),
      m_receiver(MakeRefCounted<Receiver>(*m_streams, keepPackets)),
      m_dispatcher(MakeRefCounted<SwitchboardEventDispatcher>())
{
    // Joined from the far end, so the receiver is in place before the relay has a local client to
    // deliver to.
    m_dispatcher->SetTarget(m_receiver.get());
    m_relay->SetEventHandler(m_dispatcher.get());
    m_relay->AddLocalClient(clientId);
}

StreamPeer::~StreamPeer()
{
    // The same order as the core's: streams let go of the relay, the relay
    // goes, the dispatcher finishes what it was given, then the manager.
    {
        // The guard ends with this block. The steps below run without the lock, so a thread that
        // needs it to finish can get it.
        PPL_AutoLock guard(m_lock.get());
        m_streams->Clear();
        m_streams->DetachRelay();
    }
    m_relay.reset();
    // The receiver holds a plain reference to the manager, so delivery has to be over before the
    // manager is destroyed with the other members.
    m_dispatcher->SetTarget(nullptr);
    m_dispatcher = nullptr;
    m_streams->JoinEndThreads();
}

bool StreamPeer::GetOwnId(std::string& id)
{
    id = m_clientId;
    return true;
}

std::vector<SwitchboardPacketPtr> StreamPeer::Packets(const std::string& type)
{
    return m_receiver->Packets(type);
}

} // namespace tulk::test
