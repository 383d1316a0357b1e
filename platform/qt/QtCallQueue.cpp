#include "platform/qt/QtCallQueue.h"

#include "platform/qt/QtMessageTarget.h"

#include <cstdint>
#include <utility>

namespace platform {

using Call = std::function<void()>;

QtCallQueue::QtCallQueue(QObject* receiver)
    : m_target(std::make_unique<QtMessageTarget>(
          receiver, [](const Message& message) { (*reinterpret_cast<const Call*>(message.lParam))(); }))
{
}

QtCallQueue::~QtCallQueue() = default;

bool QtCallQueue::Post(std::function<void()> call)
{
    auto owned = std::make_shared<const Call>(std::move(call));
    const auto address = reinterpret_cast<std::uintptr_t>(owned.get());
    return m_target->Post(Message{0, 0, address, std::move(owned)});
}

} // namespace platform
