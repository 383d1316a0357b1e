#pragma once

#include "core/live/RefCounted.h"
#include "platform/MessageTarget.h"

#include <cstdint>
#include <utility>
#include <vector>

class ArgList;
class CLiveCollection;
class CLiveEvent;

// A window's subscriptions to the change events of live collections, one
// message each; they end with this object. The events are held, so that
// unsubscribing works also after a collection ended.
class CCollectionSubscriptions {
public:
    CCollectionSubscriptions() = default;
    ~CCollectionSubscriptions();
    CCollectionSubscriptions(const CCollectionSubscriptions&) = delete;
    CCollectionSubscriptions& operator=(const CCollectionSubscriptions&) = delete;

    // Ends every subscription. A window calls it first thing in its
    // destructor: ending one delivers the messages still queued for the
    // window, which its handler must meet with all its members alive.
    void UnsubscribeAll();
    // Nothing for a null collection.
    void Subscribe(const platform::MessageTargetRef& window, CLiveCollection* collection, std::uint32_t message);
    // The oldest change list the message stands for (the caller releases
    // it); null for none.
    ArgList* Pop(std::uint32_t message);

private:
    platform::MessageTargetRef m_window;
    std::vector<std::pair<RefPtr<CLiveEvent>, std::uint32_t>> m_subscriptions;
};
