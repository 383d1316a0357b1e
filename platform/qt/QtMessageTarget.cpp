#include "platform/qt/QtMessageTarget.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <mutex>
#include <utility>

namespace platform {

// What the target and its courier share; whichever goes last frees it.
struct QtMessageTarget::Link {
    explicit Link(Handler h) : handler(std::move(h)) {}

    const Handler handler;
    std::mutex mutex;
    QObject* courier = nullptr;  // null once the target or the receiver is gone
    // Touched on the courier's thread only.
    std::size_t delivered = 0;
    int delivering = 0;
};

namespace {

class MessageEvent : public QEvent {
public:
    explicit MessageEvent(Message m) : QEvent(Kind()), message(std::move(m)) {}

    static QEvent::Type Kind()
    {
        static const auto kind = static_cast<QEvent::Type>(QEvent::registerEventType());
        return kind;
    }

    const Message message;
};

} // namespace

// Lives on the receiver's thread as its child, so that the messages waiting
// for it go with the receiver, and hands them to the handler.
class QtMessageCourier : public QObject {
public:
    using Link = QtMessageTarget::Link;

    QtMessageCourier(QObject* receiver, std::shared_ptr<Link> link) : QObject(receiver), m_link(std::move(link)) {}

    ~QtMessageCourier() override
    {
        const std::lock_guard lock(m_link->mutex);
        if (m_link->courier == this)
            m_link->courier = nullptr;
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != MessageEvent::Kind())
            return QObject::event(event);
        // The handler may end the target; the link stays for this call.
        const std::shared_ptr<Link> link = m_link;
        {
            const std::lock_guard lock(link->mutex);
            if (link->courier != this)
                return true;  // the target is gone: dropped
        }
        ++link->delivered;
        ++link->delivering;
        link->handler(static_cast<const MessageEvent*>(event)->message);
        --link->delivering;
        return true;
    }

private:
    const std::shared_ptr<Link> m_link;
};

QtMessageTarget::QtMessageTarget(QObject* receiver, Handler handler)
    : m_link(std::make_shared<Link>(std::move(handler)))
{
    m_link->courier = new QtMessageCourier(receiver, m_link);
}

QtMessageTarget::~QtMessageTarget()
{
    QObject* courier = nullptr;
    {
        const std::lock_guard lock(m_link->mutex);
        courier = std::exchange(m_link->courier, nullptr);
        if (!courier)
            return;
        // Off its thread, or from inside its own handler, the courier can
        // only be deleted later; the lock keeps the receiver from deleting
        // it meanwhile.
        if (courier->thread() != QThread::currentThread() || m_link->delivering > 0) {
            courier->deleteLater();
            return;
        }
    }
    delete courier;  // with the messages still waiting for it
}

bool QtMessageTarget::IsOwnThread() const
{
    const std::lock_guard lock(m_link->mutex);
    return m_link->courier && m_link->courier->thread() == QThread::currentThread();
}

bool QtMessageTarget::Enqueue(Message message)
{
    const std::lock_guard lock(m_link->mutex);
    if (!m_link->courier)
        return false;
    QCoreApplication::postEvent(m_link->courier, new MessageEvent(std::move(message)));
    return true;
}

std::size_t QtMessageTarget::Deliver()
{
    QObject* courier = nullptr;
    {
        const std::lock_guard lock(m_link->mutex);
        courier = m_link->courier;
    }
    if (!courier)
        return 0;
    // A handler may end this target; the link outlives the call.
    const std::shared_ptr<Link> link = m_link;
    const std::size_t before = link->delivered;
    QCoreApplication::sendPostedEvents(courier, MessageEvent::Kind());
    return link->delivered - before;
}

} // namespace platform
