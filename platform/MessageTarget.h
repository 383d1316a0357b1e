#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// Where window messages go: a window, or a worker's queue. Code that posts
// holds a weak handle, so a post to a target that is gone fails cleanly
// instead of reaching freed memory.
namespace platform {

struct Message {
    std::uint32_t id;
    std::uintptr_t wParam;
    std::uintptr_t lParam;
};

class MessageTarget {
public:
    virtual ~MessageTarget() = default;

    // Queues a message for the target's own thread; false when the target
    // no longer takes messages. Safe from any thread.
    [[nodiscard]] virtual bool Post(std::uint32_t id, std::uintptr_t wParam, std::uintptr_t lParam) = 0;

    // Delivers the messages waiting for this target, and no others, on the
    // calling thread, which is the target's own; answers how many.
    virtual std::size_t Pump() = 0;
};

using MessageTargetPtr = std::shared_ptr<MessageTarget>;
using MessageTargetRef = std::weak_ptr<MessageTarget>;

// Posts through a weak handle: false when the target was destroyed or
// refused the message.
[[nodiscard]] bool PostMessage(const MessageTargetRef& target, std::uint32_t id, std::uintptr_t wParam,
                 std::uintptr_t lParam);

} // namespace platform
