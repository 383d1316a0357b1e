#include "app/AppShareHost.h"

#include "netcore/requests/SendFunctions.h"
#include "netcore/requests/ServerResponseHandler.h"
#include "netcore/requests/OnlineStatus.h"
#include "protocol/CsmMessage.h"
// After the protocol's headers, which name a parameter as Qt's keyword
// macros do ("slots").
#include "app/FrameCommands.h"

#include <optional>
#include <utility>

namespace {

// The announcement's replies need nothing of it: a fixed context word.
constexpr std::uintptr_t kShareListContext = 1;

} // namespace

bool CAppShareHost::IsSignedIn()
{
    return IsOnline();
}

void CAppShareHost::SendShareList(std::unique_ptr<csm::message> message)
{
    (void)SendServerMessage(std::move(message), GetServerResponseEvent(), kShareListContext);
}

void CAppShareHost::SetStatusTarget(platform::MessageTargetRef frame)
{
    const std::lock_guard lock(m_mutex);
    m_frame = std::move(frame);
}

void CAppShareHost::ShowStatusText(const std::string& text)
{
    platform::MessageTargetRef frame;
    {
        const std::lock_guard lock(m_mutex);
        frame = m_frame;
    }
    (void)CFrameCommands::PostStatusText(frame, text.empty() ? std::nullopt : std::optional<std::string>(text));
}

std::size_t CAppShareHost::PickStartIndex(std::size_t highest)
{
    const std::lock_guard lock(m_mutex);
    return std::uniform_int_distribution<std::size_t>(0, highest)(m_random);
}
