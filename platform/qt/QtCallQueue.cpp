/*
 * Sends each call as a message whose lParam is the call's address; the shared pointer beside it
 * keeps the call alive until the handler has run it.
 */
#include "platform/qt/QtCallQueue.h"

#include "platform/qt/QtMessageTarget.h"

#include <cstdint>
#include <utility>

namespace platform {

using Call = std::function<void()>;

namespace {

bool PostCall(MessageTarget& target, Call call)
{
    auto owned = std::make_shared<const Call>(std::move(call));
    const auto address = reinterpret_cast<std::uintptr_t>(owned.get());
    return target.Post(Message{0, 0, address, std::move(owned)});
}

} // namespace

QtCallQueue::QtCallQueue(QObject* receiver)
    : m_target(std::make_shared<QtMessageTarget>(
          receiver, [](const Message& message) { (*reinterpret_cast<const Call*>(message.lParam))(); }))
{
}

QtCallQueue::~QtCallQueue() = default;

bool QtCallQueue::Post(std::function<void()> call)
{
    return PostCall(*m_target, std::move(call));
}

std::function<bool(std::function<void()>)> QtCallQueue::Poster() const
{
    // Only a weak reference, so a poster does not keep the target alive. The lock holds it just
    // for the post.
    return [target = std::weak_ptr<QtMessageTarget>(m_target)](Call call) {
        const std::shared_ptr<QtMessageTarget> alive = target.lock();
        return alive && PostCall(*alive, std::move(call));
    };
}

} // namespace platform
