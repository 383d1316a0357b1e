/*
 * Delivers each firing to windows, queues and events as one shared, counted copy of the argument
 * list. Fire puts the copy into the pending list of each chosen subscriber and Notify tells it;
 * the subscriber then calls PopArgs to take its oldest list. Subscribers, pending lists and the
 * name are guarded by one lock, which the holding thread may take again. Unsubscribe drops a
 * subscription with the lists not yet taken, and for a window first steps out of the lock to let
 * waiting messages be handled.
 */
#include "core/live/LiveEvent.h"

#include "core/live/ArgListQueue.h"
#include "core/threads/PPL_Event.h"
#include "core/threads/PPL_Lock.h"

#include <utility>

namespace {

bool SameWindow(const platform::MessageTargetRef& a, const platform::MessageTargetRef& b)
{
    // Compared by identity, which stays known after the window is gone.
    return !a.owner_before(b) && !b.owner_before(a);
}

} // namespace

CLiveEvent::Guard::Guard(const CLiveEvent* event) : m_event(event)
{
    m_event->Lock();
}

CLiveEvent::Guard::~Guard()
{
    m_event->Unlock();
}

void CLiveEvent::Lock() const
{
    m_objectLock->Lock();
    ++m_lockDepth;
}

void CLiveEvent::Unlock() const
{
    // Counted down while the lock is still held; after the last unlock another thread may be using
    // the counter.
    --m_lockDepth;
    m_objectLock->Unlock();
}

CLiveEvent::~CLiveEvent()
{
    for (auto& [cookie, subscriber] : m_subscribers)
        ReleasePending(subscriber);
}

void CLiveEvent::ReleaseEvent(void* event)
{
    // The cast matches Notify, which stores the address as a CLiveEvent pointer.
    static_cast<CLiveEvent*>(event)->Release();
}

void CLiveEvent::ReleasePending(EventSubscriber& subscriber)
{
    for (ArgList* list : subscriber.pending)
        list->Release();
    subscriber.pending.clear();
}

void CLiveEvent::SetName(const char* name)
{
    const Guard guard(this);
    if (name)
        m_name = name;
}

std::string CLiveEvent::GetName() const
{
    const Guard guard(this);
    // The copy is made under the lock, since SetName may change the text from another thread.
    return m_name;
}

std::uint32_t CLiveEvent::AddSubscriber(EventSubscriber subscriber)
{
    const Guard guard(this);
    // Cookies count up from kFirstCookie: 111, 112 and so on. The map is sorted by cookie, so Fire
    // tells subscribers in the order they subscribed.
    const std::uint32_t cookie = m_nextCookie++;
    m_subscribers.emplace(cookie, std::move(subscriber));
    return cookie;
}

std::uint32_t CLiveEvent::SubscribeWindow(const platform::MessageTargetRef& window,
                                          std::uint32_t message, std::uintptr_t lParamOverride)
{
    EventSubscriber subscriber;
    subscriber.kind = EventSubscriber::Window;
    subscriber.window = window;
    subscriber.message = message;
    subscriber.lParamOverride = lParamOverride;
    return AddSubscriber(std::move(subscriber));
}

std::uint32_t CLiveEvent::SubscribeQueue(ArgListQueue* queue, std::uint32_t message,
                                         std::uintptr_t lParamOverride)
{
    EventSubscriber subscriber;
    subscriber.kind = EventSubscriber::Queue;
    subscriber.queue = queue;
    subscriber.message = message;
    subscriber.lParamOverride = lParamOverride;
    return AddSubscriber(std::move(subscriber));
}

std::uint32_t CLiveEvent::SubscribeEvent(PPL_Event* event)
{
    EventSubscriber subscriber;
    subscriber.kind = EventSubscriber::Event;
    subscriber.event = event;
    return AddSubscriber(std::move(subscriber));
}

bool CLiveEvent::Notify(const EventSubscriber& subscriber, std::uint32_t cookie)
{
    // Without an override the first subscriber receives 111, which it can hand straight to
    // PopArgs.
    const std::uintptr_t lp = subscriber.lParamOverride ? subscriber.lParamOverride : cookie;
    const auto self = reinterpret_cast<std::uintptr_t>(this);
    switch (subscriber.kind) {
    case EventSubscriber::Window:
        return platform::PostMessage(subscriber.window, subscriber.message, self, lp);
    case EventSubscriber::Queue: {
        // The delivery message carries a reference, so the worker can still
        // reach the event when it takes the message.
        AddRef();
        ArgList delivery;
        delivery.AddOwned(self, &CLiveEvent::ReleaseEvent);
        delivery.Add(lp);
        subscriber.queue->Post(subscriber.message, delivery);
        return true;
    }
    case EventSubscriber::Event:
        // A null event or a failed Set answers false, and Fire then takes the share back.
        return subscriber.event && subscriber.event->Set() == PPL_OK;
    }
    return false;
}

// With three subscribers and a filter naming one, the count starts at 4. The two skipped raise
// unused from 1 to 3, so three releases leave one share for the chosen subscriber. With no
// subscribers the single release at the end frees the copy.
void CLiveEvent::Fire(const ArgList& args, std::uint32_t cookieFilter)
{
    auto* copy = new ArgList(args);
    copy->SetFiredCopy();
    // Shares of the copy that no subscriber took, and the firing's own.
    std::int32_t unused = 1;
    {
        const Guard guard(this);
        copy->SetName(m_name);
        // One share per subscriber and one for the firing. Nobody can take a
        // share before the loop ends: PopArgs needs the lock.
        copy->SetRefCount(static_cast<std::int32_t>(m_subscribers.size()) + 1);
        for (auto& [cookie, subscriber] : m_subscribers) {
            if (cookieFilter != 0 && cookieFilter != cookie) {
                ++unused;
                continue;
            }
            subscriber.pending.push_back(copy);
            if (!Notify(subscriber, cookie)) {
                // The lock has been held since the push, so the last entry is still this copy.
                subscriber.pending.pop_back();
                ++unused;
            }
        }
    }
    // Given back with the lock let go: the last share runs the list's
    // cleanup entries, which are the caller's code.
    for (std::int32_t i = 0; i < unused; ++i)
        copy->Release();
}

void CLiveEvent::FireEmpty()
{
    Fire(ArgList());
}

ArgList* CLiveEvent::PopArgs(std::uint32_t cookie)
{
    const Guard guard(this);
    const auto found = m_subscribers.find(cookie);
    if (found == m_subscribers.end() || found->second.pending.empty())
        return nullptr;
    // The share moves from the pending list to the caller, so the count stays as it is. Lists
    // leave in firing order, which pairs the first notification with the first list.
    ArgList* list = found->second.pending.front();
    found->second.pending.pop_front();
    return list;
}

// Serves a window handler that has no cookie at hand, for instance because lParam carried an
// override. PopArgs takes the lock a second time on this thread.
ArgList* CLiveEvent::PopArgsForWindow(const platform::MessageTargetRef& window,
                                      std::uint32_t message)
{
    const Guard guard(this);
    for (const auto& [cookie, subscriber] : m_subscribers) {
        if (subscriber.kind == EventSubscriber::Window && subscriber.message == message &&
            SameWindow(subscriber.window, window))
            return PopArgs(cookie);
    }
    return nullptr;
}

int CLiveEvent::Unsubscribe(std::uint32_t cookie)
{
    // Purging a queue gives back event references; keep this one alive
    // until the lock is let go.
    const RefPtr<CLiveEvent> keepAlive(this);
    std::deque<ArgList*> leftover;
    {
        const Guard guard(this);
        auto found = m_subscribers.find(cookie);
        if (found == m_subscribers.end())
            return 0;
        if (found->second.kind == EventSubscriber::Window) {
            // Messages already posted to the window are handled while the
            // subscription still exists, and with the lock out of the way
            // so that their handlers may call back from anywhere.
            const platform::MessageTargetRef window = found->second.window;
            // Copied first because Unlock changes m_lockDepth. When UnsubscribeWindow is the
            // caller the depth is 2, and both levels must be undone before other threads can get
            // in; the same number is taken again afterwards.
            const int depth = m_lockDepth;
            for (int i = 0; i < depth; ++i)
                Unlock();
            PumpWindowMessages(window);
            for (int i = 0; i < depth; ++i)
                Lock();
        } else if (found->second.kind == EventSubscriber::Queue) {
            found->second.queue->Purge(found->second.message, this);
        }
        // While the lock was away a handler may have removed this very subscription, leaving the
        // iterator invalid, so it is looked up again. If it is gone, the other call has dealt with
        // its lists and this one answers 0.
        found = m_subscribers.find(cookie);
        if (found == m_subscribers.end())
            return 0;
        // The pending deque holds plain pointers, so erasing the entry alone would lose these
        // shares without releasing them.
        leftover.swap(found->second.pending);
        m_subscribers.erase(found);
    }
    for (ArgList* list : leftover)
        list->Release();
    return 1;
}

int CLiveEvent::UnsubscribeWindow(const platform::MessageTargetRef& window, std::uint32_t message)
{
    const Guard guard(this);
    // The loop must end with the call to Unsubscribe: it erases from the map being walked, and
    // handlers run by the pump may change the map too.
    for (const auto& [cookie, subscriber] : m_subscribers) {
        if (subscriber.kind == EventSubscriber::Window && subscriber.message == message &&
            SameWindow(subscriber.window, window))
            return Unsubscribe(cookie);
    }
    return 0;
}

int CLiveEvent::UnsubscribeQueue(ArgListQueue* queue)
{
    const Guard guard(this);
    // Removes the match with the lowest cookie only; a queue that subscribed twice needs two
    // calls.
    for (const auto& [cookie, subscriber] : m_subscribers) {
        if (subscriber.kind == EventSubscriber::Queue && subscriber.queue == queue)
            return Unsubscribe(cookie);
    }
    return 0;
}

std::size_t CLiveEvent::GetSubscriberCount() const
{
    const Guard guard(this);
    return m_subscribers.size();
}

int PumpWindowMessages(const platform::MessageTargetRef& window)
{
    // The locked pointer keeps the window object alive while it pumps. When the window is already
    // gone nothing is handled and the answer is still 1.
    if (const platform::MessageTargetPtr target = window.lock())
        target->Pump();
    return 1;
}
