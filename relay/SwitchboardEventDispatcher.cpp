#include "relay/SwitchboardEventDispatcher.h"

#include "core/runtime/Log.h"

#include <future>
#include <memory>
#include <utility>

namespace {

template <class Call>
class CallItem final : public ThreadWorkItem {
public:
    CallItem(RefPtr<ISwitchboardEventHandler> target, Call call) : m_target(std::move(target)), m_call(std::move(call))
    {
    }
    void Run() override { m_call(*m_target); }

private:
    RefPtr<ISwitchboardEventHandler> m_target;
    Call m_call;
};

// Runs after everything posted before it and tells the waiting thread.
class FenceItem final : public ThreadWorkItem {
public:
    explicit FenceItem(std::promise<void>& reached) : m_reached(reached) {}
    void Run() override { m_reached.set_value(); }

private:
    std::promise<void>& m_reached;
};

} // namespace

void SwitchboardEventDispatcher::SetTarget(ISwitchboardEventHandler* target)
{
    RefPtr<ISwitchboardEventHandler> old;
    std::lock_guard guard(m_targetLock);
    old = std::exchange(m_target, RefPtr<ISwitchboardEventHandler>(target));
}

void SwitchboardEventDispatcher::DetachAndDrain()
{
    SetTarget(nullptr);
    std::promise<void> reached;
    // A fence the worker refuses comes back unrun: nothing runs there to wait for.
    if (!m_worker.Post(std::make_unique<FenceItem>(reached)))
        reached.get_future().wait();
}

RefPtr<ISwitchboardEventHandler> SwitchboardEventDispatcher::Target()
{
    std::lock_guard guard(m_targetLock);
    return m_target;
}

template <class Call>
int SwitchboardEventDispatcher::Post(Call call)
{
    RefPtr<ISwitchboardEventHandler> target = Target();
    if (!target)
        return 0;
    if (m_worker.Post(std::make_unique<CallItem<Call>>(std::move(target), std::move(call)))) {
        // No worker thread: the call comes back unrun and what it carried is dropped.
        PPL_LogPrint(1, "Switchboard event dropped: the event worker is not running");
        return -1;
    }
    return 0;
}

int SwitchboardEventDispatcher::OnPacket(const SwitchboardPacketPtr& packet, const std::string& destination,
                                         const std::string& type, int fromSequence)
{
    return Post([packet, destination, type, fromSequence](ISwitchboardEventHandler& target) {
        target.OnPacket(packet, destination, type, fromSequence);
    });
}

int SwitchboardEventDispatcher::OnReceiveAck(const std::string& packetId)
{
    return Post([packetId](ISwitchboardEventHandler& target) { target.OnReceiveAck(packetId); });
}

int SwitchboardEventDispatcher::OnConnectionLost(const PPL_SockAddr& address, int graceful)
{
    return Post([address, graceful](ISwitchboardEventHandler& target) { target.OnConnectionLost(address, graceful); });
}

int SwitchboardEventDispatcher::OnRouteNeeded(const std::string& client)
{
    return Post([client](ISwitchboardEventHandler& target) { target.OnRouteNeeded(client); });
}
