#pragma once

#include "platform/MessageTarget.h"

#include <cstdint>
#include <future>
#include <string>

// The messages that network workers send a window (the sign-in and
// create-account dialogs, the main frame for chat): posted, except the update
// question, whose caller waits for the window's answer. Never ask from a
// thread that the window's thread waits on.
class UiBridge {
public:
    static constexpr std::uint32_t kCannotContinue = 1035; // the directory says stop
    static constexpr std::uint32_t kFetchOver = 1036;
    // lParam: an UpdateQuestion the window answers through its promise.
    static constexpr std::uint32_t kUpdateOffered = 1037;
    // wParam: the continue flag; lParam: the message text (std::string).
    static constexpr std::uint32_t kServerMessage = 1038;

    // Chat from a peer, for the main frame to hand to the peer's chat window
    // (opened or found on its own thread). lParam: a ChatPost; the text of an
    // invitation is its "SendChatInvite" payload as XML, of writing empty.
    static constexpr std::uint32_t kChatMessage = 1025;
    static constexpr std::uint32_t kChatWriting = 1026;
    static constexpr std::uint32_t kChatInvite = 1028;

    struct ChatPost {
        std::string peerId;
        std::string text;
    };

    struct UpdateQuestion {
        bool required = false;
        std::string url;
        // true when the window started an update.
        mutable std::promise<bool> answer;
    };

    explicit UiBridge(platform::MessageTargetRef window) : m_window(std::move(window)) {}

    void PostCannotContinue() const;
    void PostFetchOver() const;
    void PostServerMessage(const std::string& text, bool continueFlag) const;
    // wParam 1 for a message or an invitation, 0 for writing.
    void PostChat(std::uint32_t message, const std::string& peerId, const std::string& text) const;
    // Waits for the window's answer; false when the window is gone or drops
    // the question unanswered.
    [[nodiscard]] bool AskUpdate(bool required, const std::string& url) const;

private:
    platform::MessageTargetRef m_window;
};
