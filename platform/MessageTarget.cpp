/*
 * Turns a weak handle into a post, both overloads sharing one path.
 */
#include "platform/MessageTarget.h"

#include <utility>

namespace platform {

bool PostMessage(const MessageTargetRef& target, Message message)
{
    // This strong reference keeps the target alive until Post returns.
    const MessageTargetPtr alive = target.lock();
    return alive && alive->Post(std::move(message));
}

bool PostMessage(const MessageTargetRef& target, std::uint32_t id, std::uintptr_t wParam,
                 std::uintptr_t lParam)
{
    return PostMessage(target, Message{id, wParam, lParam, nullptr});
}

} // namespace platform
