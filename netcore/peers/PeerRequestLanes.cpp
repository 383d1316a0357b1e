#include "netcore/peers/PeerRequestLanes.h"

#include "core/threads/PPL_ThreadPool.h"
#include "core/threads/ThreadWorkItem.h"

#include <utility>

struct PeerRequestLanes::State {
    std::mutex mutex;
    std::condition_variable idle;
    // A sender's lane exists while one of its items runs or waits to run.
    std::map<std::string, std::deque<Work>> lanes;
    bool closed = false;

    // The lane's next work, or none: then the lane ends.
    bool Next(const std::string& peerId, Work& work)
    {
        const std::lock_guard lock(mutex);
        const auto lane = lanes.find(peerId);
        if (lane != lanes.end() && !closed && !lane->second.empty()) {
            work = std::move(lane->second.front());
            lane->second.pop_front();
            return true;
        }
        if (lane != lanes.end())
            lanes.erase(lane);
        idle.notify_all();
        return false;
    }
};

namespace {

// Runs one sender's lane until it is empty. An item that never runs (its
// pool refused it, or went with it still queued) ends the lane, dropping
// what waited there: a new item starts with the sender's next request.
class LaneItem final : public ThreadWorkItem {
public:
    LaneItem(std::shared_ptr<PeerRequestLanes::State> state, std::string peerId)
        : m_state(std::move(state)), m_peerId(std::move(peerId))
    {
    }
    ~LaneItem() override
    {
        if (m_ran)
            return;
        const std::lock_guard lock(m_state->mutex);
        m_state->lanes.erase(m_peerId);
        m_state->idle.notify_all();
    }
    void Run() override
    {
        m_ran = true;
        PeerRequestLanes::Work work;
        while (m_state->Next(m_peerId, work)) {
            work();
            work = nullptr; // what the work holds goes before the next one runs
        }
    }

private:
    const std::shared_ptr<PeerRequestLanes::State> m_state;
    const std::string m_peerId;
    bool m_ran = false;
};

} // namespace

PeerRequestLanes::PeerRequestLanes() : m_state(std::make_shared<State>()) {}

PeerRequestLanes::~PeerRequestLanes()
{
    Close();
}

bool PeerRequestLanes::Submit(PPL_ThreadPool& pool, const std::string& peerId, Work work)
{
    {
        const std::lock_guard lock(m_state->mutex);
        if (m_state->closed)
            return false;
        const auto [lane, fresh] = m_state->lanes.try_emplace(peerId);
        lane->second.push_back(std::move(work));
        if (!fresh)
            return true; // the lane's running item takes it
    }
    // A refused item comes back and ends its lane as it goes.
    return pool.Submit(std::make_unique<LaneItem>(m_state, peerId)) == nullptr;
}

void PeerRequestLanes::Close()
{
    std::unique_lock lock(m_state->mutex);
    m_state->closed = true;
    for (auto& [peer, waiting] : m_state->lanes)
        waiting.clear();
    m_state->idle.wait(lock, [this] { return m_state->lanes.empty(); });
}
