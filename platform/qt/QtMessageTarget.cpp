#include "platform/qt/QtMessageTarget.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <deque>
#include <mutex>
#include <utility>

namespace platform {

// What the target and its courier share; whichever goes last frees it.
struct QtMessageTarget::Link {
    explicit Link(Handler h) : handler(std::move(h)) {}

    // Drops the waiting messages, freeing their payloads with the lock let go.
    void DropWaiting()
    {
        std::deque<Message> dropped;
        const std::lock_guard lock(mutex);
        dropped.swap(waiting);
    }

    const Handler handler;
    std::mutex mutex;
    QObject* courier = nullptr;  // null once the target or the receiver is gone
    // One entry per posted wake event, in posting order. The messages travel
    // here, under our own lock, and not inside the Qt events: the handover
    // is then plain to a race detector, which cannot see Qt's own locks.
    std::deque<Message> waiting;
    // Touched on the courier's thread only.
    std::size_t delivered = 0;
    int delivering = 0;
};

namespace {

// The wake event of one waiting message; it carries nothing itself.
QEvent::Type MessageEventKind()
{
    static const auto kind = static_cast<QEvent::Type>(QEvent::registerEventType());
    return kind;
}

} // namespace

// Lives on the receiver's thread as its child, so that the messages waiting
// for it go with the receiver, and hands them to the handler.
class QtMessageCourier : public QObject {
public:
    using Link = QtMessageTarget::Link;

    QtMessageCourier(QObject* receiver, std::shared_ptr<Link> link) : QObject(receiver), m_link(std::move(link)) {}

    ~QtMessageCourier() override
    {
        bool mine = false;
        {
            const std::lock_guard lock(m_link->mutex);
            mine = m_link->courier == this;
            if (mine)
                m_link->courier = nullptr;
        }
        if (mine)
            m_link->DropWaiting();
    }

protected:
    // Our wake events only: the event's type is read by Qt, not here.
    void customEvent(QEvent*) override
    {
        // The handler may end the target; the link stays for this call.
        const std::shared_ptr<Link> link = m_link;
        Message message;
        {
            const std::lock_guard lock(link->mutex);
            if (link->courier != this || link->waiting.empty())
                return;  // the target is gone: its messages were dropped
            message = std::move(link->waiting.front());
            link->waiting.pop_front();
        }
        ++link->delivered;
        ++link->delivering;
        link->handler(message);
        --link->delivering;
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
    bool later = false;
    {
        const std::lock_guard lock(m_link->mutex);
        courier = std::exchange(m_link->courier, nullptr);
        if (!courier)
            return;  // the receiver went first and took the messages with it
        // Off its thread, or from inside its own handler, the courier can
        // only be deleted later; the lock keeps the receiver from deleting
        // it meanwhile.
        later = courier->thread() != QThread::currentThread() || m_link->delivering > 0;
        if (later)
            courier->deleteLater();
    }
    m_link->DropWaiting();
    if (!later)
        delete courier;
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
    m_link->waiting.push_back(std::move(message));
    QCoreApplication::postEvent(m_link->courier, new QEvent(MessageEventKind()));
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
    QCoreApplication::sendPostedEvents(courier, MessageEventKind());
    return link->delivered - before;
}

} // namespace platform
