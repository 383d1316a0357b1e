/*
 * Ties a live event to a window message registered under the same name, so a firing can reach
 * subscribed windows as that message and be collected there with PopList.
 */
#include "ui/controls/NamedUiEvent.h"

#include "core/live/ArgList.h"
#include "core/live/LiveEvent.h"
#include "platform/WindowMessages.h"

NamedUiEvent::NamedUiEvent(const char* name) : m_message(platform::RegisterWindowMessage(name))
{
    // The reference obtained here is the one the destructor releases.
    RefCountImpl<CLiveEvent>::CreateInstance(&m_event);
    if (m_event != nullptr)
        m_event->SetName(name);
}

NamedUiEvent::~NamedUiEvent()
{
    if (m_event != nullptr)
        m_event->Release();
}

void NamedUiEvent::FireList(ArgList& args) const
{
    if (m_event != nullptr)
        m_event->Fire(args);
    else
        args.Release();
}

std::uint32_t NamedUiEvent::SubscribeWindow(const platform::MessageTargetRef& window) const
{
    return m_event != nullptr ? m_event->SubscribeWindow(window, m_message, 0) : 0;
}

int NamedUiEvent::UnsubscribeWindow(const platform::MessageTargetRef& window) const
{
    return m_event != nullptr ? m_event->UnsubscribeWindow(window, m_message) : 0;
}

ArgList* NamedUiEvent::PopList(const platform::Message& message) const
{
    if (m_event == nullptr || message.id != m_message)
        return nullptr;
    // lParam tells the event which firing's arguments to hand over, so the message must be passed
    // on unchanged.
    return m_event->PopArgs(static_cast<std::uint32_t>(message.lParam));
}
