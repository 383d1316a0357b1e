#pragma once

#include "platform/MessageTarget.h"

#include <cstddef>
#include <functional>
#include <memory>

class QObject;

namespace platform {

// The message target of a QObject (a window): a post becomes an event in
// the Qt event queue of the object's thread, and the handler runs there, in
// posting order for each posting thread. Messages still waiting when the
// target or the object goes are dropped with their payloads, and posts fail
// from then on.
class QtMessageTarget : public MessageTarget {
public:
    using Handler = std::function<void(const Message&)>;

    // Made on the receiver's thread. The handler runs only while both the
    // target and the receiver exist; a handler that closes its window does
    // so with deleteLater.
    QtMessageTarget(QObject* receiver, Handler handler);
    // From any thread; the waiting messages are dropped at once.
    ~QtMessageTarget() override;
    QtMessageTarget(const QtMessageTarget&) = delete;
    QtMessageTarget& operator=(const QtMessageTarget&) = delete;

    bool IsOwnThread() const override;

protected:
    bool Enqueue(Message message) override;
    // Sends this target's waiting messages, and no other events.
    std::size_t Deliver() override;

private:
    friend class QtMessageCourier;
    struct Link;
    const std::shared_ptr<Link> m_link;
};

} // namespace platform
