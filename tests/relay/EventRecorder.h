/*
 * Stores the arguments of handler calls under one mutex, so a test can look at them from its own
 * thread while others go on reporting. The getters return copies, which stay unchanged when more
 * calls arrive, so a test has to ask again to see news.
 */
#pragma once

#include "relay/ISwitchboardEventHandler.h"

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tulk::test {

// An ISwitchboardEventHandler that writes down every call, from any thread.
// Made as RefCountImpl<EventRecorder>.
class EventRecorder : public ISwitchboardEventHandler {
public:
    struct Packet {
        SwitchboardPacketPtr packet;
        std::string destination;
        std::string type;
        // The thread that made the call, taken inside OnPacket, so a test can tell where a packet
        // was delivered.
        std::thread::id thread;
        int fromSequence;
    };
    struct Lost {
        PPL_SockAddr address;
        int graceful;
    };

    int OnPacket(const SwitchboardPacketPtr& packet, const std::string& destination, const std::string& type,
                 int fromSequence) override
    {
        std::lock_guard guard(m_mutex);
        // Keeps the packet pointer itself, so the packet stays reachable after the call for as
        // long as the recorder or a copied list lives.
        m_packets.push_back({packet, destination, type, std::this_thread::get_id(), fromSequence});
        return 0;
    }
    int OnReceiveAck(const std::string& packetId) override
    {
        std::lock_guard guard(m_mutex);
        m_acks.push_back(packetId);
        return 0;
    }
    int OnConnectionLost(const PPL_SockAddr& address, int graceful) override
    {
        std::lock_guard guard(m_mutex);
        m_lost.push_back({address, graceful});
        return 0;
    }
    // Answers 0 and adds nothing to the lists, so a restored connection does not show in
    // LostConnections.
    int OnConnectionRestored(const PPL_SockAddr&) override { return 0; }
    int OnRouteNeeded(const std::string& client) override
    {
        std::lock_guard guard(m_mutex);
        m_routes.push_back(client);
        return 0;
    }

    std::vector<Packet> Packets()
    {
        std::lock_guard guard(m_mutex);
        return m_packets;
    }
    std::vector<std::string> Acks()
    {
        std::lock_guard guard(m_mutex);
        return m_acks;
    }
    std::vector<std::string> RoutesNeeded()
    {
        std::lock_guard guard(m_mutex);
        return m_routes;
    }
    std::vector<Lost> LostConnections()
    {
        std::lock_guard guard(m_mutex);
        return m_lost;
    }

private:
    std::mutex m_mutex;
    std::vector<Packet> m_packets;
    std::vector<std::string> m_acks;
    std::vector<Lost> m_lost;
    std::vector<std::string> m_routes;
};

} // namespace tulk::test
