#pragma once

#include "platform/MessageTarget.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace platform {

// A message target that is a plain queue: workers and tests take messages
// from it with a time-out from any thread, or pump them into a handler on
// the thread that made the target.
class QueueMessageTarget : public MessageTarget,
                           public std::enable_shared_from_this<QueueMessageTarget> {
public:
    using Handler = std::function<void(const Message&)>;

    // Without a handler, Pump delivers nothing and the messages wait to be taken.
    explicit QueueMessageTarget(Handler handler = {});

    bool IsOwnThread() const override;

    // Takes the oldest message, waiting up to `timeout` for one; nothing on
    // time-out, or at once when the target is closed and empty.
    std::optional<Message> Wait(std::chrono::milliseconds timeout);

    // Takes the oldest message with this id, leaving the others in order.
    std::optional<Message> WaitFor(std::uint32_t id, std::chrono::milliseconds timeout);

    // Refuses further posts and wakes the waiters; queued messages can still be taken.
    void Close();

    std::size_t Pending() const;

protected:
    bool Enqueue(Message message) override;
    // Hands the messages queued before the call to the handler in order;
    // messages the handler posts wait for the next pump. The handler may
    // drop the last reference to the target.
    std::size_t Deliver() override;

private:
    template <class Match>
    std::optional<Message> Take(Match match, std::chrono::milliseconds timeout);

    const Handler m_handler;
    const std::thread::id m_owner = std::this_thread::get_id();
    mutable std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::deque<Message> m_queue;
    bool m_closed = false;
};

} // namespace platform
