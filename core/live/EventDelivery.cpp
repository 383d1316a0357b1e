/*
 * Turns either form of delivery into an event pointer and a tag, through which the subscriber pops
 * the pending arguments.
 */
#include "core/live/EventDelivery.h"

#include "core/live/LiveEvent.h"

EventDelivery::EventDelivery(const platform::Message& message)
    : m_source(reinterpret_cast<CLiveEvent*>(message.wParam)), m_tag(message.lParam)
{
}

EventDelivery::EventDelivery(const ArgList& delivery)
    : m_source(delivery.Get<CLiveEvent*>(0)), m_tag(delivery.Get<std::uintptr_t>(1))
{
}

ArgList* EventDelivery::PopArgs() const
{
    return m_source->PopArgs(Cookie());
}
