#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// What a receiving end has taken, for a sender that keeps a bounded amount
// in flight: the sender sleeps until the receiver has caught up, as a TCP
// sender sleeps on a full buffer, instead of spinning against it.
class DeliveryCounter {
public:
    // On the receiving end.
    void Add(std::uint64_t amount);
    std::uint64_t Get() const { return m_count.load(); }
    // Returns once less than `bound` of the `sent` has not been taken.
    void WaitBelow(std::uint64_t sent, std::uint64_t bound);

private:
    std::atomic<std::uint64_t> m_count{0};
    std::atomic<bool> m_waiting{false};
    std::mutex m_mutex;
    std::condition_variable m_changed;
};
