#pragma once

#include "core/live/RefCounted.h"
#include "platform/MessageTarget.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class ArgList;
class CLiveEvent;

// One process-wide named UI event and the registered message of the same
// name. Made during static initialisation and released at process exit.
// When the event could not be made, firing and subscribing do nothing.
class NamedUiEvent {
public:
    explicit NamedUiEvent(const char* name);
    ~NamedUiEvent();
    NamedUiEvent(const NamedUiEvent&) = delete;
    NamedUiEvent& operator=(const NamedUiEvent&) = delete;

    // Null only when the event could not be made.
    RefCountImpl<CLiveEvent>* Event() const { return m_event; }
    std::uint32_t Message() const { return m_message; }

    void Fire(const ArgList& args) const;
    void FireValue(std::uintptr_t value) const;
    void FireEmpty() const;

    // A window subscribes with the message of the event's name and no LPARAM
    // override; 0 when the event is missing.
    std::uint32_t SubscribeWindow(const platform::MessageTargetRef& window) const;
    int UnsubscribeWindow(const platform::MessageTargetRef& window) const;
    // The texts of a firing whose values are owned texts (std::string*), for
    // the window's message of this event; nothing for another message or a
    // firing already taken.
    std::optional<std::vector<std::string>> PopTexts(const platform::Message& message) const;

private:
    std::uint32_t m_message;
    RefCountImpl<CLiveEvent>* m_event = nullptr;
};
