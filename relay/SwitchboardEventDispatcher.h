#pragma once

#include "core/threads/ThreadedDispatch.h"
#include "relay/ISwitchboardEventHandler.h"

#include <mutex>
#include <string>
#include <vector>

// The handler the core installs on the Switchboard: every call is copied
// and run later, in order of arrival, on the "ThreadedDispatch" worker
// against the target. So the core's code never runs on the reactor or timer
// thread nor under the Switchboard's lock. Calls cross to the worker in
// batches: whatever arrived while the worker was busy runs in its next
// round, for one hand-over. Made as RefCountImpl<SwitchboardEventDispatcher>.
class SwitchboardEventDispatcher : public ISwitchboardEventHandler {
public:
    SwitchboardEventDispatcher() = default;

    // Adds a reference to the new target and releases the old one.
    void SetTarget(ISwitchboardEventHandler* target);
    // Drops the target and waits until every call posted before has run, so
    // that what those calls reach may then go. Calls posted later are
    // dropped. Never on the dispatch thread.
    void DetachAndDrain();

    // Each posts and answers 0.
    int OnPacket(const SwitchboardPacketPtr& packet, const std::string& destination, const std::string& type,
                 int fromSequence) override;
    int OnReceiveAck(const std::string& packetId) override;
    int OnConnectionLost(const PPL_SockAddr& address, int graceful) override;
    int OnRouteNeeded(const std::string& client) override;
    int OnConnectionRestored(const PPL_SockAddr& address) override;

private:
    class DrainItem;

    // One call waiting for the worker, with the target of its time.
    struct Call {
        enum Kind { Packet, ReceiveAck, ConnectionLost, RouteNeeded, ConnectionRestored };
        Kind kind;
        RefPtr<ISwitchboardEventHandler> target;
        SwitchboardPacketPtr packet;
        std::string text;
        std::string type;
        PPL_SockAddr address;
        int number = 0;
    };

    int Post(Call call);
    // On the worker: runs every call waiting, until none is left.
    void Drain();
    void RunCalls();
    void SetSpentPacketsAside();

    std::mutex m_lock;
    RefPtr<ISwitchboardEventHandler> m_target;
    std::vector<Call> m_pending;
    // The calls the worker runs now; only the worker touches it.
    std::vector<Call> m_running;
    // Packets of calls that have run, for the next Post to let go.
    std::vector<SwitchboardPacketPtr> m_spent;
    bool m_drainPosted = false;
    // Last, so that its destructor runs the items still queued while the
    // rest is alive.
    ThreadedDispatch m_worker;
};
