#pragma once

#include "core/live/RefCounted.h"
#include "netcore/streams/IPeerStreamHost.h"
#include "relay/SwitchboardPacket.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class IVadroNetEventHandler;
class PPL_Lock;
class PeerStreamManager;
class Switchboard;
class SwitchboardEventDispatcher;

namespace tulk::test {

// A second member inside the test's process, as far as streams go: a bare
// Switchboard of its own with a stream manager that gets the stream packets
// the way the core's packet handler hands them over (on a dispatcher
// worker, never under the relay's lock). With `keepPackets`, every packet
// delivered to it is also kept for exact checks; a packet holds the whole
// block it was read into, so a peer that carries a long stream keeps none.
class StreamPeer : public IPeerStreamHost {
public:
    StreamPeer(const std::string& clientId, IVadroNetEventHandler* events, bool keepPackets = false);
    ~StreamPeer() override;
    StreamPeer(const StreamPeer&) = delete;
    StreamPeer& operator=(const StreamPeer&) = delete;

    PPL_Lock* GetLock() override { return m_lock.get(); }
    Switchboard* GetSwitchboard() override { return m_relay.get(); }
    bool GetOwnId(std::string& id) override;
    void PreparePeerRoute(const std::string&) override {}
    IVadroNetEventHandler* GetEventHandler() override { return m_events; }

    Switchboard& Relay() { return *m_relay; }
    PeerStreamManager& Streams() { return *m_streams; }
    // The packets of a "Type" delivered so far, in order (none unless kept).
    std::vector<SwitchboardPacketPtr> Packets(const std::string& type);

private:
    class Receiver;

    std::string m_clientId;
    IVadroNetEventHandler* m_events;
    std::unique_ptr<PPL_Lock> m_lock;
    std::unique_ptr<PeerStreamManager> m_streams;
    std::unique_ptr<Switchboard> m_relay;
    RefPtr<Receiver> m_receiver;
    RefPtr<SwitchboardEventDispatcher> m_dispatcher;
};

} // namespace tulk::test
