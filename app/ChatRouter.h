#pragma once

#include "platform/MessageTarget.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

class QObject;
class QTimer;
class QWidget;
namespace platform {
class QtMessageTarget;
struct Message;
}

// Hands the chat that peers send (posted by the network side through the
// UiBridge) to the contact's chat window: a message or an invitation opens
// the window when there is none, a writing notice only reaches an open one.
// The peer was told its line arrived: a message or invitation that comes
// while no chat window can be opened (the main window is not made yet, or
// is being made anew) waits, in order, and is handed over as soon as one
// can. Lives on the UI thread.
class CChatRouter {
public:
    // The contact's chat window, opened when `open` is set; null when none.
    using WindowFinder = std::function<QWidget*(const std::string& contactGuid, bool open)>;

    // At most this many lines wait; beyond, the oldest goes (and is logged).
    static constexpr std::size_t kMaxWaiting = 500;
    // How often waiting lines try again.
    static constexpr int kRetryMs = 250;

    CChatRouter(QObject* receiver, WindowFinder windows);
    ~CChatRouter();
    CChatRouter(const CChatRouter&) = delete;
    CChatRouter& operator=(const CChatRouter&) = delete;

    // Where the network side posts chat.
    platform::MessageTargetRef Target() const;

private:
    struct Line {
        std::uint32_t kind;
        std::string peerId;
        std::string text;
    };

    void OnMessage(const platform::Message& message);
    // False when no window could be had for the line.
    bool Deliver(const Line& line);
    void DeliverWaiting();

    WindowFinder m_windows;
    std::shared_ptr<platform::QtMessageTarget> m_target;
    std::deque<Line> m_waiting;
    std::unique_ptr<QTimer> m_retry;
};
