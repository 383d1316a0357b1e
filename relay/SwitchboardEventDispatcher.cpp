#include "relay/SwitchboardEventDispatcher.h"

#include "core/runtime/Log.h"

#include <future>
#include <iterator>
#include <memory>
#include <utility>

// Runs the calls that waited when it was posted, and any that joined them.
class SwitchboardEventDispatcher::DrainItem final : public ThreadWorkItem {
public:
    explicit DrainItem(SwitchboardEventDispatcher& owner) : m_owner(owner) {}
    void Run() override { m_owner.Drain(); }

private:
    SwitchboardEventDispatcher& m_owner;
};

namespace {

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
    std::lock_guard guard(m_lock);
    old = std::exchange(m_target, RefPtr<ISwitchboardEventHandler>(target));
}

void SwitchboardEventDispatcher::DetachAndDrain()
{
    SetTarget(nullptr);
    std::promise<void> reached;
    // A fence the worker refuses comes back unrun: nothing runs there to wait for.
    if (!m_worker.Post(std::make_unique<FenceItem>(reached)))
        reached.get_future().wait();
    std::vector<SwitchboardPacketPtr> spent;
    std::lock_guard guard(m_lock);
    spent.swap(m_spent);
}

int SwitchboardEventDispatcher::Post(Call call)
{
    // Let go after the lock, on this thread.
    std::vector<SwitchboardPacketPtr> spent;
    std::lock_guard guard(m_lock);
    spent.swap(m_spent);
    if (!m_target)
        return 0;
    call.target = m_target;
    m_pending.push_back(std::move(call));
    // One item carries every call that comes before the worker takes them.
    if (!m_drainPosted) {
        if (m_worker.Post(std::make_unique<DrainItem>(*this))) {
            // No worker thread: the item comes back unrun, and nothing would
            // ever run the calls; what they carried is dropped.
            m_pending.clear();
            PPL_LogPrint(1, "Switchboard event dropped: the event worker is not running");
            return -1;
        }
        m_drainPosted = true;
    }
    return 0;
}

void SwitchboardEventDispatcher::Drain()
{
    // Calls that come while these run are taken by the next round of this
    // item, not by another item: the reactor posts nothing more meanwhile.
    // The two lists trade places and keep their room, so that neither side
    // allocates for them once they have grown.
    for (;;) {
        {
            std::lock_guard guard(m_lock);
            if (m_pending.empty()) {
                m_drainPosted = false;
                return;
            }
            m_running.swap(m_pending);
        }
        RunCalls();
        SetSpentPacketsAside();
    }
}

void SwitchboardEventDispatcher::SetSpentPacketsAside()
{
    // The packets the calls carried are let go by the next Post, on the
    // thread that most likely made them: their memory goes back to its own
    // allocator there, instead of this thread freeing into it under the
    // allocator's lock while that thread allocates the next ones.
    std::vector<SwitchboardPacketPtr> spent;
    for (Call& call : m_running) {
        if (call.packet)
            spent.push_back(std::move(call.packet));
    }
    m_running.clear();
    if (spent.empty())
        return;
    std::lock_guard guard(m_lock);
    if (m_spent.empty()) {
        m_spent.swap(spent);
        return;
    }
    m_spent.insert(m_spent.end(), std::make_move_iterator(spent.begin()), std::make_move_iterator(spent.end()));
}

void SwitchboardEventDispatcher::RunCalls()
{
    for (Call& call : m_running) {
        ISwitchboardEventHandler& target = *call.target;
        switch (call.kind) {
        case Call::Packet:
            target.OnPacket(call.packet, call.text, call.type, call.number);
            break;
        case Call::ReceiveAck:
            target.OnReceiveAck(call.text);
            break;
        case Call::ConnectionLost:
            target.OnConnectionLost(call.address, call.number);
            break;
        case Call::RouteNeeded:
            target.OnRouteNeeded(call.text);
            break;
        case Call::ConnectionRestored:
            target.OnConnectionRestored(call.address);
            break;
        }
    }
}

int SwitchboardEventDispatcher::OnPacket(const SwitchboardPacketPtr& packet, const std::string& destination,
                                         const std::string& type, int fromSequence)
{
    return Post({Call::Packet, nullptr, packet, destination, type, {}, fromSequence});
}

int SwitchboardEventDispatcher::OnReceiveAck(const std::string& packetId)
{
    return Post({Call::ReceiveAck, nullptr, nullptr, packetId, {}, {}, 0});
}

int SwitchboardEventDispatcher::OnConnectionLost(const PPL_SockAddr& address, int graceful)
{
    return Post({Call::ConnectionLost, nullptr, nullptr, {}, {}, address, graceful});
}

int SwitchboardEventDispatcher::OnRouteNeeded(const std::string& client)
{
    return Post({Call::RouteNeeded, nullptr, nullptr, client, {}, {}, 0});
}

int SwitchboardEventDispatcher::OnConnectionRestored(const PPL_SockAddr& address)
{
    return Post({Call::ConnectionRestored, nullptr, nullptr, {}, {}, address, 0});
}
