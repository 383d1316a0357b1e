/*
 * Tries to show each posted chat line at once and queues the messages and invitations that find no
 * window. A repeating timer then empties the queue from the front and stops once nothing waits.
 */
#include "app/ChatRouter.h"

#include "core/runtime/Log.h"
#include "netcore/shared/UiBridge.h"
#include "platform/qt/QtMessageTarget.h"
#include "ui/people/windows/ChatWnd.h"

#include <QTimer>

CChatRouter::CChatRouter(QObject* receiver, WindowFinder windows)
    : m_windows(std::move(windows)),
      m_target(std::make_shared<platform::QtMessageTarget>(
          receiver, [this](const platform::Message& message) { OnMessage(message); })),
      m_retry(std::make_unique<QTimer>())
{
    m_retry->setInterval(kRetryMs);
    QObject::connect(m_retry.get(), &QTimer::timeout, m_retry.get(), [this] { DeliverWaiting(); });
}

CChatRouter::~CChatRouter()
{
    if (!m_waiting.empty())
        PPL_LogPrint(2, "%zu chat lines from peers were never shown: the program ends", m_waiting.size());
}

platform::MessageTargetRef CChatRouter::Target() const
{
    return m_target;
}

void CChatRouter::OnMessage(const platform::Message& message)
{
    const auto* post = reinterpret_cast<const UiBridge::ChatPost*>(message.lParam);
    if (post == nullptr || !m_windows)
        return;
    // The line holds its own copies of the texts, so it can wait without the post.
    Line line{message.id, post->peerId, post->text};
    // Behind the lines waiting already: the contact's lines keep their order.
    if (m_waiting.empty() && Deliver(line))
        return;
    // Someone writing is worth nothing once the window comes.
    if (line.kind == UiBridge::kChatWriting)
        return;
    // With 500 lines waiting, the front one goes before the new one is added, so the queue stays
    // at 500.
    if (m_waiting.size() == kMaxWaiting) {
        PPL_LogPrint(2, "A chat line from %s was dropped: too many wait for a chat window",
                     m_waiting.front().peerId.c_str());
        m_waiting.pop_front();
    }
    m_waiting.push_back(std::move(line));
    m_retry->start();
}

bool CChatRouter::Deliver(const Line& line)
{
    const bool writing = line.kind == UiBridge::kChatWriting;
    auto* window = dynamic_cast<CChatWnd*>(m_windows(line.peerId, !writing));
    // Also null when the widget found is no CChatWnd. A writing notice then counts as delivered,
    // while the other kinds return false and wait.
    if (window == nullptr)
        return writing; // nobody to tell of the writing
    if (line.kind == UiBridge::kChatMessage)
        window->ShowIncomingMessage(line.text);
    else if (line.kind == UiBridge::kChatInvite)
        window->ShowIncomingInvite(line.text);
    else
        window->ShowPeerTyping();
    return true;
}

void CChatRouter::DeliverWaiting()
{
    // Stops at the first line that finds no window, so later lines cannot overtake it; the timer
    // keeps running for the next try.
    while (!m_waiting.empty() && Deliver(m_waiting.front()))
        m_waiting.pop_front();
    if (m_waiting.empty())
        m_retry->stop();
}
