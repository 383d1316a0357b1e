#pragma once

#include "core/live/EventArgs.h"
#include "core/live/RefCounted.h"
#include "platform/MessageTarget.h"

#include <cstdint>
#include <optional>
#include <tuple>

class ArgList;
class CLiveEvent;

// One process-wide named UI event and the registered message of the same
// name. Made during static initialisation and released at process exit.
// When the event could not be made, firing and subscribing do nothing.
// Events are declared as UiEvent, which fixes what they carry.
class NamedUiEvent {
public:
    explicit NamedUiEvent(const char* name);
    ~NamedUiEvent();
    NamedUiEvent(const NamedUiEvent&) = delete;
    NamedUiEvent& operator=(const NamedUiEvent&) = delete;

    // Null only when the event could not be made.
    RefCountImpl<CLiveEvent>* Event() const { return m_event; }
    std::uint32_t Message() const { return m_message; }

    // A window subscribes with the message of the event's name and no LPARAM
    // override; 0 when the event is missing.
    std::uint32_t SubscribeWindow(const platform::MessageTargetRef& window) const;
    int UnsubscribeWindow(const platform::MessageTargetRef& window) const;

protected:
    // Fires the list, whose owned values the fired copy then owns; without
    // the event they are freed here.
    void FireList(ArgList& args) const;
    // The list of a firing for the window's message of this event, or null
    // for another message or a firing already taken; the caller releases it.
    ArgList* PopList(const platform::Message& message) const;

private:
    std::uint32_t m_message;
    RefCountImpl<CLiveEvent>* m_event = nullptr;
};

template <class Args>
class UiEvent;

// A named UI event whose firers and readers both go through its declared
// arguments (EventArgs), so that what one writes is what the other reads.
template <class... Args>
class UiEvent<EventArgs<Args...>> : public NamedUiEvent {
public:
    using Arguments = EventArgs<Args...>;
    using Values = typename Arguments::Values;

    using NamedUiEvent::NamedUiEvent;

    void Fire(const Args&... values) const
    {
        ArgList args;
        Arguments::Add(args, values...);
        FireList(args);
    }
    // The values of a firing, for the window's message of this event;
    // nothing for another message, a firing already taken or a short list.
    std::optional<Values> Pop(const platform::Message& message) const
    {
        ArgList* const args = PopList(message);
        if (args == nullptr)
            return std::nullopt;
        std::optional<Values> values = Arguments::Read(*args);
        args->Release();
        return values;
    }
    // The values of a list taken from a subscription of another kind.
    static std::optional<Values> Read(const ArgList& args) { return Arguments::Read(args); }
};
