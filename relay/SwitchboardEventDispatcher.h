#pragma once

#include "core/threads/ThreadedDispatch.h"
#include "relay/ISwitchboardEventHandler.h"

#include <mutex>

// The handler the core installs on the Switchboard: every call is copied
// into a work item and run later, in order of arrival, on the
// "ThreadedDispatch" worker against the target. So the core's code never runs
// on the reactor or timer thread nor under the Switchboard's lock. Made as
// RefCountImpl<SwitchboardEventDispatcher>.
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

private:
    RefPtr<ISwitchboardEventHandler> Target();
    template <class Call>
    int Post(Call call);

    std::mutex m_targetLock;
    RefPtr<ISwitchboardEventHandler> m_target;
    ThreadedDispatch m_worker;
};
