#include "app/ChatRouter.h"

#include "netcore/shared/UiBridge.h"
#include "platform/qt/QtMessageTarget.h"
#include "ui/people/windows/ChatWnd.h"

CChatRouter::CChatRouter(QObject* receiver, WindowFinder windows)
    : m_windows(std::move(windows)),
      m_target(std::make_shared<platform::QtMessageTarget>(
          receiver, [this](const platform::Message& message) { OnMessage(message); }))
{
}

CChatRouter::~CChatRouter() = default;

platform::MessageTargetRef CChatRouter::Target() const
{
    return m_target;
}

void CChatRouter::OnMessage(const platform::Message& message)
{
    const auto* post = reinterpret_cast<const UiBridge::ChatPost*>(message.lParam);
    if (post == nullptr || !m_windows)
        return;
    const bool writing = message.id == UiBridge::kChatWriting;
    auto* window = dynamic_cast<CChatWnd*>(m_windows(post->peerId, !writing));
    if (window == nullptr)
        return;
    if (message.id == UiBridge::kChatMessage)
        window->ShowIncomingMessage(post->text);
    else if (message.id == UiBridge::kChatInvite)
        window->ShowIncomingInvite(post->text);
    else if (writing)
        window->ShowPeerTyping();
}
