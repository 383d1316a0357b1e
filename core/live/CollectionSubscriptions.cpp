/*
 * Keeps a window's event subscriptions together, so that a message leads back to its event's
 * pending list and all of them can be ended at once.
 */
#include "core/live/CollectionSubscriptions.h"

#include "core/live/LiveCollection.h"
#include "core/live/LiveEvent.h"

CCollectionSubscriptions::~CCollectionSubscriptions()
{
    UnsubscribeAll();
}

void CCollectionSubscriptions::UnsubscribeAll()
{
    // Taken out first: a message delivered while unsubscribing may pop.
    const auto subscriptions = std::move(m_subscriptions);
    m_subscriptions.clear();
    // The local list still holds the events, so each one outlives its own unsubscribing.
    for (const auto& [event, message] : subscriptions)
        (void)event->UnsubscribeWindow(m_window, message);
}

void CCollectionSubscriptions::Subscribe(const platform::MessageTargetRef& window, CLiveCollection* collection,
                                         std::uint32_t message)
{
    CLiveEvent* event = nullptr;
    if (!collection || !collection->GetEvent(&event))
        return;
    // One window serves all subscriptions: unsubscribing and Pop use the latest one set here, so
    // each call must pass the same window.
    m_window = window;
    (void)event->SubscribeWindow(window, message);
    m_subscriptions.emplace_back(RefPtr<CLiveEvent>::Adopt(event), message);
}

ArgList* CCollectionSubscriptions::Pop(std::uint32_t message)
{
    // The first match wins, so each collection needs its own message id.
    for (const auto& [event, subscribed] : m_subscriptions)
        if (subscribed == message)
            return event->PopArgsForWindow(m_window, message);
    return nullptr;
}
