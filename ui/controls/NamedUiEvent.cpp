#include "ui/controls/NamedUiEvent.h"

#include "core/live/ArgList.h"
#include "core/live/LiveEvent.h"
#include "platform/WindowMessages.h"

NamedUiEvent::NamedUiEvent(const char* name) : m_message(platform::RegisterWindowMessage(name))
{
    RefCountImpl<CLiveEvent>::CreateInstance(&m_event);
    if (m_event != nullptr)
        m_event->SetName(name);
}

NamedUiEvent::~NamedUiEvent()
{
    if (m_event != nullptr)
        m_event->Release();
}

void NamedUiEvent::Fire(const ArgList& args) const
{
    if (m_event != nullptr)
        m_event->Fire(args);
}

void NamedUiEvent::FireValue(std::uintptr_t value) const
{
    if (m_event != nullptr)
        m_event->FireValue(value);
}

void NamedUiEvent::FireEmpty() const
{
    if (m_event != nullptr)
        m_event->FireEmpty();
}

std::uint32_t NamedUiEvent::SubscribeWindow(const platform::MessageTargetRef& window) const
{
    return m_event != nullptr ? m_event->SubscribeWindow(window, m_message, 0) : 0;
}

int NamedUiEvent::UnsubscribeWindow(const platform::MessageTargetRef& window) const
{
    return m_event != nullptr ? m_event->UnsubscribeWindow(window, m_message) : 0;
}

std::optional<std::vector<std::string>> NamedUiEvent::PopTexts(const platform::Message& message) const
{
    if (m_event == nullptr || message.id != m_message)
        return std::nullopt;
    ArgList* const args = m_event->PopArgs(static_cast<std::uint32_t>(message.lParam));
    if (args == nullptr)
        return std::nullopt;
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < args->size(); ++i) {
        const auto* const text = args->Get<const std::string*>(i);
        texts.push_back(text != nullptr ? *text : std::string());
    }
    args->Release();
    return texts;
}
