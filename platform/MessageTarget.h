#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

// Where window messages go: a window, or a worker's queue. Code that posts
// holds a weak handle, so a post to a target that is gone fails cleanly
// instead of reaching freed memory.
namespace platform {

// A message may own the data its LPARAM points at: the payload lives as long
// as the message, and is freed with it when it is handled, dropped, or its
// target is destroyed with it still waiting.
struct Message {
    std::uint32_t id = 0;
    std::uintptr_t wParam = 0;
    std::uintptr_t lParam = 0;
    std::shared_ptr<const void> payload;
};

class MessageTarget {
public:
    virtual ~MessageTarget() = default;

    // Queues a message for the target's own thread; false when the target
    // no longer takes messages (the message and its payload are dropped).
    // Safe from any thread.
    [[nodiscard]] bool Post(Message message) { return Enqueue(std::move(message)); }
    [[nodiscard]] bool Post(std::uint32_t id, std::uintptr_t wParam, std::uintptr_t lParam)
    {
        return Enqueue({id, wParam, lParam, nullptr});
    }

    // Delivers the messages waiting for this target, and no others, and
    // answers how many; only on the target's own thread, because handlers
    // run there alone. Called from any other thread it delivers nothing.
    std::size_t Pump() { return IsOwnThread() ? Deliver() : 0; }

    // Whether the calling thread is the one the target belongs to.
    virtual bool IsOwnThread() const = 0;

protected:
    virtual bool Enqueue(Message message) = 0;
    // Runs on the target's own thread.
    virtual std::size_t Deliver() = 0;
};

using MessageTargetPtr = std::shared_ptr<MessageTarget>;
using MessageTargetRef = std::weak_ptr<MessageTarget>;

// Posts through a weak handle: false when the target was destroyed or
// refused the message.
[[nodiscard]] bool PostMessage(const MessageTargetRef& target, Message message);
[[nodiscard]] bool PostMessage(const MessageTargetRef& target, std::uint32_t id, std::uintptr_t wParam,
                 std::uintptr_t lParam);

// Posts a message whose LPARAM is the address of `payload`, which the
// message owns: the receiver reads it while it handles the message and never
// frees it; it is freed with the message, also when the post fails.
template <class T>
[[nodiscard]] bool PostMessage(const MessageTargetRef& target, std::uint32_t id, std::uintptr_t wParam,
                 std::unique_ptr<T> payload)
{
    const auto lParam = reinterpret_cast<std::uintptr_t>(payload.get());
    return PostMessage(target, Message{id, wParam, lParam, std::shared_ptr<const T>(std::move(payload))});
}

} // namespace platform
