#include "platform/MessageTarget.h"

namespace platform {

bool PostMessage(const MessageTargetRef& target, std::uint32_t id, std::uintptr_t wParam,
                 std::uintptr_t lParam)
{
    const MessageTargetPtr alive = target.lock();
    return alive && alive->Post(id, wParam, lParam);
}

} // namespace platform
