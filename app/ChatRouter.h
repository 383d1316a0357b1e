#pragma once

#include "platform/MessageTarget.h"

#include <functional>
#include <memory>
#include <string>

class QObject;
class QWidget;
namespace platform {
class QtMessageTarget;
struct Message;
}

// Hands the chat that peers send (posted by the network side through the
// UiBridge) to the contact's chat window: a message or an invitation opens
// the window when there is none, a writing notice only reaches an open one.
// Lives on the UI thread.
class CChatRouter {
public:
    // The contact's chat window, opened when `open` is set; null when none.
    using WindowFinder = std::function<QWidget*(const std::string& contactGuid, bool open)>;

    CChatRouter(QObject* receiver, WindowFinder windows);
    ~CChatRouter();
    CChatRouter(const CChatRouter&) = delete;
    CChatRouter& operator=(const CChatRouter&) = delete;

    // Where the network side posts chat.
    platform::MessageTargetRef Target() const;

private:
    void OnMessage(const platform::Message& message);

    WindowFinder m_windows;
    std::shared_ptr<platform::QtMessageTarget> m_target;
};
