/*
 * Keeps a single due time and, once it has passed, asks the server about this member's own GUID.
 * MillisecondsToNext gives the owner its wait, RunIfDue sends the request, and OnReply reads the
 * answer popped from the reply event and settles what comes next. A failed send or answer pulls
 * the due time forward through RetrySoon, while an answer resets the failure count. The session
 * number goes out with each request and comes back with its answer, which ties the two to one
 * sign-in.
 */
#include "netcore/signin/ServerPresenceCheck.h"

#include "core/live/ArgListQueue.h"
#include "core/live/LiveEvent.h"
#include "core/runtime/Log.h"
#include "core/runtime/PPL_Result.h"
#include "core/settings/ClientIdentity.h"
#include "core/settings/LiveOption.h"
#include "netcore/requests/OnlineStatus.h"
#include "netcore/requests/SendFunctions.h"
#include "netcore/shared/NetworkApplication.h"
#include "protocol/CsmMessage.h"
#include "protocol/PeerLookupMessages.h"

#include <algorithm>
#include <memory>
#include <string>

namespace {

constexpr std::uint32_t kDefaultSeconds = 60;
// The first wait after a check that failed; it doubles with each failure.
constexpr std::chrono::seconds kFirstRetry{5};

} // namespace

ServerPresenceCheck::~ServerPresenceCheck()
{
    Stop();
}

void ServerPresenceCheck::Start(ArgListQueue& queue, std::uint32_t message)
{
    // A second Start keeps the event and subscription already made.
    if (m_replies != nullptr)
        return;
    RefCountImpl<CLiveEvent>* made = nullptr;
    RefCountImpl<CLiveEvent>::CreateInstance(&made);
    if (made == nullptr)
        return;
    m_replies = made;
    m_cookie = m_replies->SubscribeQueue(&queue, message);
}

void ServerPresenceCheck::Stop()
{
    if (m_replies == nullptr)
        return;
    (void)m_replies->Unsubscribe(m_cookie);
    m_replies->Release();
    m_replies = nullptr;
    // The answer to a check still under way is no longer received; left set, the flag would keep
    // RunIfDue from sending after a new Start until the next sign-in.
    m_outstanding = false;
}

std::chrono::seconds ServerPresenceCheck::Interval()
{
    // Stands when there are no user settings. A setting of 0 turns the regular checks off, which
    // callers see as a count of 0.
    std::uint32_t seconds = kDefaultSeconds;
    if (CLiveOption* const settings = GetUserSettings())
        (void)settings->GetDWORD("RoutingServerPingFrequency", seconds);
    return std::chrono::seconds(seconds);
}

void ServerPresenceCheck::RetrySoon()
{
    // With regular checks off there is no interval to cap the retries, so the default serves as
    // the cap.
    std::chrono::seconds longest = Interval();
    if (longest.count() <= 0)
        longest = std::chrono::seconds(kDefaultSeconds);
    // With an interval of 60 the waits run 5, 10, 20, 40 and then 60 seconds, as 5 * 16 = 80 is
    // cut to the interval. The shift stops at 8 (5 * 256 = 1280 seconds), so a long row of
    // failures cannot overflow it.
    const std::chrono::seconds wait = std::min(kFirstRetry * (1 << std::min(m_failures, 8)), longest);
    ++m_failures;
    // The earlier time wins, so a check already due sooner is not put off.
    m_due = std::min(m_due, Clock::now() + wait);
}

void ServerPresenceCheck::OnSignedIn()
{
    ++m_session;
    m_outstanding = false;
    m_failures = 0;
    const std::chrono::seconds interval = Interval();
    // The sign-in itself has just told the server, so the first check waits a full interval. With
    // an interval of 0 only CheckNow or a retry sets a due time.
    m_due = interval.count() > 0 ? Clock::now() + interval : Clock::time_point::max();
}

void ServerPresenceCheck::CheckNow()
{
    m_due = Clock::now();
}

int ServerPresenceCheck::MillisecondsToNext() const
{
    if (m_due == Clock::time_point::max())
        return PPL_INFINITE;
    // The cast drops the fraction: 1.7 ms left becomes 1, and the added one makes it 2. A time
    // already past clamps to 0, and the cap of one day, 86400000 ms, fits an int.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_due - Clock::now()).count();
    // A little late rather than early: the wait's end is then past the due time.
    return static_cast<int>(std::clamp<long long>(left + 1, 0, 24 * 3600 * 1000));
}

void ServerPresenceCheck::RunIfDue()
{
    const Clock::time_point now = Clock::now();
    if (m_replies == nullptr || now < m_due)
        return;
    if (!IsOnline()) {
        // Signed out: nothing to check until the next sign-in.
        m_due = Clock::time_point::max();
        return;
    }
    const std::chrono::seconds interval = Interval();
    // Moved on before the tests below: a check skipped because another is outstanding would
    // otherwise stay due, and the owner's wait would be 0 again and again.
    m_due = interval.count() > 0 ? now + interval : Clock::time_point::max();
    std::string own;
    if (m_outstanding || !GetClientGUID(own) || own.empty())
        return;
    auto message = std::make_unique<csm::message>();
    message->request = std::make_unique<csm::request>();
    message->request->Add<csm::GetPeerNetworkIdentity>().PeerGUIDs.push_back(own);
    // The session travels with the check, so that its answer is told from
    // one to a check of an earlier session.
    m_outstanding = SendServerMessage(std::move(message), m_replies, static_cast<std::uintptr_t>(m_session));
    // A request that was not sent gets no answer to trigger a retry, so it is arranged here.
    if (!m_outstanding)
        RetrySoon();
}

bool ServerPresenceCheck::OnReply(const ArgList& delivery)
{
    auto* const event = delivery.Get<CLiveEvent*>(0);
    ArgList* const args = event != nullptr ? event->PopArgs(delivery.Get<std::uint32_t>(1)) : nullptr;
    if (args == nullptr)
        return false;
    const int result = args->Get<std::int32_t>(0);
    const auto* const reply = args->Get<const csm::message*>(2);
    const csm::GetPeerNetworkIdentityResponse* const answer =
        result == 0 && reply != nullptr && reply->response ? reply->response->Get<csm::GetPeerNetworkIdentityResponse>()
                                                           : nullptr;
    bool forgotten = false;
    // An answer to a check of an earlier session says nothing of this one,
    // which a sign-in of its own has announced since.
    if (args->size() > 3 && args->at(3) == static_cast<std::uintptr_t>(m_session)) {
        m_outstanding = false;
        // No answer means a non-zero result, a reply without a response, or a response without the
        // identity part.
        if (answer == nullptr)
            RetrySoon();
        else
            m_failures = 0;
        std::string own;
        if (answer != nullptr && IsOnline() && GetClientGUID(own)) {
            for (const auto& entry : answer->Identities)
                forgotten = forgotten || (entry->PeerGUID == own && entry->Status == "0000");
        }
    }
    // The reply and the answer are reached through args, so it is released only after the last
    // read of them.
    args->Release();
    if (forgotten)
        PPL_LogPrint(1, "The server no longer knows this member as signed in - signing in again...");
    return forgotten;
}
