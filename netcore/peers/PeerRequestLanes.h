#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class PPL_ThreadPool;

// Runs the peer requests that the relay delivers on the core's request pool
// (its client pool), never on the relay's event worker: an answer that reads
// the database for long holds no other peer's messages. Each sender has a
// lane: its requests run one after another in arrival order, while the lanes
// of different senders run side by side on the pool's threads.
class PeerRequestLanes {
public:
    using Work = std::function<void()>;

    PeerRequestLanes();
    // Closes first.
    ~PeerRequestLanes();
    PeerRequestLanes(const PeerRequestLanes&) = delete;
    PeerRequestLanes& operator=(const PeerRequestLanes&) = delete;

    // Queues the work behind the sender's earlier work. False, the work
    // dropped, once closed or when the pool refused to run the lane (the
    // lane's waiting work is dropped with it).
    [[nodiscard]] bool Submit(PPL_ThreadPool& pool, const std::string& peerId, Work work);
    // Refuses new work, drops what waits and returns once no lane runs any
    // more; never from a lane's own work.
    void Close();

    struct State;

private:
    const std::shared_ptr<State> m_state;
};
