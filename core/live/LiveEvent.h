#pragma once

#include "core/live/ArgList.h"
#include "core/live/LockPolicy.h"
#include "core/threads/RankedMutex.h"
#include "core/live/RefCounted.h"
#include "platform/MessageTarget.h"

#include <cstdint>
#include <deque>
#include <map>
#include <string>

class ArgListQueue;
class PPL_Event;

// One subscription of a live event. Pending lists are shares of fired copies
// that the subscriber has not taken yet.
struct EventSubscriber {
    enum Kind : std::uint32_t { Window = 0, Queue = 1, Event = 2 };

    Kind kind = Window;
    platform::MessageTargetRef window;
    ArgListQueue* queue = nullptr;  // not owned
    PPL_Event* event = nullptr;     // not owned
    std::uint32_t message = 0;
    std::uintptr_t lParamOverride = 0;  // 0: the cookie is sent
    std::deque<ArgList*> pending;
};

// A named multicast notification. Firing makes one copy of the argument list
// that every subscriber shares; each is told that something waits (a posted
// window message, a queued delivery message, a signalled event) and takes its
// share with PopArgs. Made only as RefCountImpl<CLiveEvent>.
//
// Window subscriptions and pending lists hold no reference to the event; a
// queued delivery message holds one until the worker releases that message.
//
// Subscribers are told under the event's lock (it keeps the queue and event
// pointers valid); telling only queues a message, a queue entry or an event
// signal and runs no subscriber code. The shares that nobody took are given
// back, and so the cleanup entries run, after the lock is let go.
class CLiveEvent : public IRefCounted,
                   public StandardRefCountImpl<CLiveEvent>,
                   public LockPolicy_ObjectLevel<CLiveEvent> {
public:
    static constexpr std::uint32_t kFirstCookie = 111;

    void SetName(const char* name);
    std::string GetName() const;

    // Each answers the new cookie; the same target may subscribe many times.
    std::uint32_t SubscribeWindow(const platform::MessageTargetRef& window, std::uint32_t message,
                                  std::uintptr_t lParamOverride = 0);
    std::uint32_t SubscribeQueue(ArgListQueue* queue, std::uint32_t message,
                                 std::uintptr_t lParamOverride = 0);
    std::uint32_t SubscribeEvent(PPL_Event* event);

    // Delivers a copy of args to every subscriber, or to the one with the
    // cookie when the filter is not 0. args itself is left as it is: a caller
    // that put owned values in it destroys it without releasing, so the fired
    // copy now owns them.
    void Fire(const ArgList& args, std::uint32_t cookieFilter = 0);
    void FireEmpty();

    // The oldest pending list of the subscriber, or null; the caller releases it.
    ArgList* PopArgs(std::uint32_t cookie);
    ArgList* PopArgsForWindow(const platform::MessageTargetRef& window, std::uint32_t message);

    // 1 when the subscriber was there and is gone now. A window's messages
    // already waiting are handled first when the window belongs to the
    // calling thread, with the event's lock released; a queue loses the
    // delivery messages of this event.
    int Unsubscribe(std::uint32_t cookie);
    int UnsubscribeWindow(const platform::MessageTargetRef& window, std::uint32_t message);
    int UnsubscribeQueue(ArgListQueue* queue);

    std::size_t GetSubscriberCount() const;

    // Free function of a delivery message's cleanup entry: releases an event.
    static void ReleaseEvent(void* event);

protected:
    CLiveEvent() : LockPolicy_ObjectLevel(LockRanks::kLiveEvent) {}
    // Releases the lists still pending for subscribers that never unsubscribed.
    ~CLiveEvent() override;

private:
    // The event's lock, counting how deep the holding thread is in it so that
    // Unsubscribe can step out of it completely.
    class Guard {
    public:
        explicit Guard(const CLiveEvent* event);
        ~Guard();
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        const CLiveEvent* m_event;
    };

    void Lock() const;
    void Unlock() const;
    static void ReleasePending(EventSubscriber& subscriber);
    std::uint32_t AddSubscriber(EventSubscriber subscriber);
    [[nodiscard]] bool Notify(const EventSubscriber& subscriber, std::uint32_t cookie);

    std::map<std::uint32_t, EventSubscriber> m_subscribers;
    std::uint32_t m_nextCookie = kFirstCookie;
    std::string m_name;
    mutable int m_lockDepth = 0;  // touched only by the thread holding the lock
};

// Handles every message waiting for the window when it belongs to the calling
// thread, none when it belongs to another; 1.
int PumpWindowMessages(const platform::MessageTargetRef& window);
