/*
 * Turns calls from network workers into messages posted to one window, with texts travelling as
 * heap objects whose ownership goes with the message. The notices ignore whether the post
 * succeeded, while the update question blocks its caller on a future until its promise is settled.
 */
#include "netcore/shared/UiBridge.h"

#include <memory>

void UiBridge::PostCannotContinue() const
{
    (void)platform::PostMessage(m_window, kCannotContinue, 0, 0);
}

void UiBridge::PostFetchOver() const
{
    (void)platform::PostMessage(m_window, kFetchOver, 0, 0);
}

void UiBridge::PostServerMessage(const std::string& text, bool continueFlag) const
{
    (void)platform::PostMessage(m_window, kServerMessage, continueFlag ? 1 : 0, std::make_unique<std::string>(text));
}

void UiBridge::PostChat(std::uint32_t message, const std::string& peerId, const std::string& text) const
{
    (void)platform::PostMessage(m_window, message, message == kChatWriting ? 0 : 1,
                                std::make_unique<ChatPost>(ChatPost{peerId, text}));
}

bool UiBridge::AskUpdate(bool required, const std::string& url) const
{
    auto question = std::make_unique<UpdateQuestion>();
    question->required = required;
    question->url = url;
    // Must be taken before the post: the move leaves `question` null.
    std::future<bool> answer = question->answer.get_future();
    if (!platform::PostMessage(m_window, kUpdateOffered, required ? 1 : 0, std::move(question)))
        return false;
    try {
        // The question goes with the message: handled, dropped, or its
        // window destroyed, the promise is kept or broken.
        return answer.get();
    } catch (const std::future_error&) {
        // A promise destroyed without a value makes get() throw, so false covers both a refusal
        // and a lost question.
        return false;
    }
}
