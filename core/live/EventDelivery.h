#pragma once

#include "core/live/ArgList.h"
#include "platform/MessageTarget.h"

#include <cstdint>

class CLiveEvent;

// How a subscriber hears that a live event fired, read by name: a window
// message (WPARAM the event, LPARAM the cookie or the subscription's
// override) or a queue's delivery message ([event, cookie or override]).
class EventDelivery {
public:
    explicit EventDelivery(const platform::Message& message);
    explicit EventDelivery(const ArgList& delivery);

    // The event that fired.
    CLiveEvent* Source() const { return m_source; }
    // The cookie, or the override of a subscription that has one, as sent.
    std::uintptr_t Tag() const { return m_tag; }
    // The subscription's cookie, for a subscription without an override.
    std::uint32_t Cookie() const { return static_cast<std::uint32_t>(m_tag); }
    // The oldest list pending for that cookie, or null; the caller releases it.
    ArgList* PopArgs() const;

private:
    CLiveEvent* m_source;
    std::uintptr_t m_tag;
};
